// SPDX-License-Identifier: GPL-3.0-or-later
// An icon drawn anew at every size: a subclass paints into a rectangle, and the pixmaps of
// any size and device pixel ratio come from that painting, so the picture stays sharp.
#pragma once

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace tandrel {

class PaintedIconEngine : public QIconEngine {
 public:
  // Square pictures: the largest square in the size asked for.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return QSize(side, side);
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // `size` is in device pixels; the drawing is chosen by the logical size.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    if (size.isEmpty()) return pixmap;
    const qreal ratio = scale > 0 ? scale : 1.0;
    {
      QPainter painter(&pixmap);
      painter.scale(ratio, ratio);
      paint(&painter, QRect(QPoint(0, 0), (QSizeF(size) / ratio).toSize()), mode, state);
    }
    return pixmap;
  }
};

}  // namespace tandrel
