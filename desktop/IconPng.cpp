// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's icon, the handshake the window shows, into a PNG file of a given size
// for the desktop's icon theme.
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdlib>

#include "widgets/Pictures.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int size = std::atoi(argv[1]);
  if (size <= 0) return 2;
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    tandrel::DrawPicture(painter, tandrel::Picture::Handshake, QRectF(0, 0, size, size));
  }
  return image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
