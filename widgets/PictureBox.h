// SPDX-License-Identifier: GPL-3.0-or-later
// A box that shows one of the program's pictures at a given size, centred or stretched to the
// box, drawn at the screen's resolution.
#pragma once

#include <QWidget>

#include "widgets/Pictures.h"

namespace tandrel {

class TImage : public QWidget {
  Q_OBJECT

 public:
  // `pictureSize` 0 stretches the picture to the whole box.
  TImage(Picture picture, int pictureSize, QWidget* parent = nullptr);
  Picture ShownPicture() const { return picture_; }
  int PictureSize() const { return pictureSize_; }
  // The rectangle the picture takes within the box.
  QRect PictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Picture picture_;
  int pictureSize_;
};

}  // namespace tandrel
