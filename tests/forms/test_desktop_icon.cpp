// SPDX-License-Identifier: GPL-3.0-or-later
// The window shows the program's icon, the handshake, and the icons installed for the desktop,
// the PNG and the scalable SVG, are that same drawing.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include "widgets/Pictures.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

// Checks that the handshake looks the same wherever it is shown. The window's icon is recognised
// by its picture number, while the installed PNG and SVG are compared with the image from Drawn,
// which paints the reference with the program's own DrawPicture. The PNG has to match pixel for
// pixel; the SVG passes through a second renderer and so gets a tolerance.
class DesktopIconTest : public QObject {
  Q_OBJECT

 private slots:
  void theWindowShowsTheHandshake();
  void theDesktopsPngIsTheSameDrawing();
  void theDesktopsSvgIsTheSameDrawing_data();
  void theDesktopsSvgIsTheSameDrawing();
};

namespace {

QImage Drawn(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  DrawPicture(painter, Picture::Handshake, QRectF(0, 0, size, size));
  return image;
}

}  // namespace

void DesktopIconTest::theWindowShowsTheHandshake() {
  ProgramFixture program;
  QVERIFY(program.Start());
  QCOMPARE(PictureOf(program.Main().windowIcon()), int(Picture::Handshake));
}

void DesktopIconTest::theDesktopsPngIsTheSameDrawing() {
  QImage installed(QStringLiteral(TANDREL_ICON_PNG));
  QVERIFY(!installed.isNull());
  QCOMPARE(installed.size(), QSize(64, 64));
  QVERIFY(installed.hasAlphaChannel());
  // Drawn gives premultiplied pixels, and QImage takes images of different formats as unequal, so
  // both sides are brought to ARGB32 first.
  QCOMPARE(installed.convertToFormat(QImage::Format_ARGB32),
           Drawn(64).convertToFormat(QImage::Format_ARGB32));
}

void DesktopIconTest::theDesktopsSvgIsTheSameDrawing_data() {
  QTest::addColumn<int>("size");
  QTest::newRow("32") << 32;
  QTest::newRow("128") << 128;
}

// Two renderers smooth edges a little differently: every pixel may differ slightly, and only
// a few along the edges by more.
void DesktopIconTest::theDesktopsSvgIsTheSameDrawing() {
  QFETCH(int, size);
  QSvgRenderer svg(QStringLiteral(TANDREL_ICON_SVG));
  QVERIFY(svg.isValid());
  QCOMPARE(svg.viewBoxF(), QRectF(0, 0, 32, 32));
  QImage rendered(size, size, QImage::Format_ARGB32_Premultiplied);
  rendered.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&rendered);
    svg.render(&painter, QRectF(0, 0, size, size));
  }
  const QImage drawn = Drawn(size);
  int farApart = 0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const QColor a = QColor::fromRgba(rendered.pixel(x, y));
      const QColor b = QColor::fromRgba(drawn.pixel(x, y));
      const int difference = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                       std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
      if (difference > 48) ++farApart;
    }
  }
  // At most one pixel in a hundred may be far apart. At size 32 that allows 10 of 1024, as 1000 <=
  // 1024 but 1100 is not; at size 128 it allows 163 of 16384.
  QVERIFY2(farApart * 100 <= size * size, qPrintable(QString::number(farApart)));
}

QTEST_MAIN(DesktopIconTest)
#include "test_desktop_icon.moc"
