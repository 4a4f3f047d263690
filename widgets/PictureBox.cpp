// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PictureBox.h"

#include <QPainter>

#include <algorithm>

namespace tandrel {

// Paints one picture centred in the widget, in a square worked out from the widget's current size
// at each paint.
TImage::TImage(Picture picture, int pictureSize, QWidget* parent)
    : QWidget(parent), picture_(picture), pictureSize_(pictureSize) {}

QRect TImage::PictureRect() const {
  // A box of 100 by 40 gives a 40-pixel square at (30, 0).
  if (pictureSize_ <= 0) {
    const int side = std::min(width(), height());
    return QRect((width() - side) / 2, (height() - side) / 2, side, side);
  }
  return QRect((width() - pictureSize_) / 2, (height() - pictureSize_) / 2, pictureSize_,
               pictureSize_);
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawPicture(painter, picture_, PictureRect());
}

}  // namespace tandrel
