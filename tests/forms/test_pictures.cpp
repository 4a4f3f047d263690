// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own pictures: drawn at every size asked for, sharp at device pixel ratios 1
// and 2, and the picture lists built from them.
#include <QPainter>
#include <QTest>

#include <cmath>

#include "widgets/ImageLists.h"
#include "widgets/Pictures.h"
#include "platform/Platform.h"

using namespace tandrel;

namespace {

const Picture kAll[] = {
    Picture::ClosedFolder,   Picture::OpenFolder,     Picture::MarkFolder,
    Picture::MarkSame,       Picture::MarkNewer,      Picture::MarkNoNamesake,
    Picture::MarkOlder,      Picture::ViewSmallIcons, Picture::ViewLargeIcons,
    Picture::ViewList,       Picture::ViewDetails,    Picture::Handshake,
    Picture::DriveFixed,     Picture::DriveRemovable, Picture::DriveRemote,
    Picture::DriveCdRom,     Picture::DriveRamDisk,   Picture::DriveUnknown,
};

int OpaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) ++count;
  return count;
}

// Pixels that are neither transparent nor fully covered: the blur of edges off the pixel grid.
int PartialPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int a = qAlpha(image.pixel(x, y));
      if (a > 0 && a < 255) ++count;
    }
  return count;
}

// The picture drawn over a background of `color`, as a list shows it.
QImage Over(const QColor& color, const QIcon& icon, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(color);
  QPainter painter(&image);
  icon.paint(&painter, QRect(0, 0, size, size));
  return image;
}

// The pixels of `image` outside the round face (a disc of 13 sixteenths, centred) that stand
// out from the background `color`: their lightness differs by more than a third.
int SeenBeyondFace(const QImage& image, const QColor& color) {
  const qreal unit = image.width() / 16.0;
  const QPointF centre(8 * unit, 8 * unit);
  const qreal radius = 7.0 * unit;  // the face's edge and half a unit beyond
  int seen = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QPointF d = QPointF(x + 0.5, y + 0.5) - centre;
      if (d.x() * d.x() + d.y() * d.y() <= radius * radius) continue;
      if (std::abs(QColor(image.pixel(x, y)).lightnessF() - color.lightnessF()) > 1.0 / 3) ++seen;
    }
  return seen;
}

}  // namespace

class PicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void everyPictureDrawsAtEverySize_data();
  void everyPictureDrawsAtEverySize();
  void gridPicturesAreSharpAtRatioTwo_data();
  void gridPicturesAreSharpAtRatioTwo();
  void marksDifferFromEachOther();
  void marksStayDistinctOnLightAndDarkPalettes_data();
  void marksStayDistinctOnLightAndDarkPalettes();
  void iconsDrawAtTheRatioAskedFor();
  void pictureListsHoldTheirPictures();
  void treeListAddsOnePicturePerDrive();
};

void PicturesTest::everyPictureDrawsAtEverySize_data() {
  QTest::addColumn<int>("picture");
  QTest::addColumn<int>("size");
  QTest::addColumn<qreal>("ratio");
  for (Picture p : kAll)
    for (int size : {16, 32})
      for (qreal ratio : {1.0, 2.0})
        QTest::addRow("picture %d at %d x%g", int(p), size, ratio) << int(p) << size << ratio;
}

void PicturesTest::everyPictureDrawsAtEverySize() {
  QFETCH(int, picture);
  QFETCH(int, size);
  QFETCH(qreal, ratio);
  const QPixmap pixmap = RenderPicture(Picture(picture), size, ratio);
  QCOMPARE(pixmap.devicePixelRatio(), ratio);
  QCOMPARE(pixmap.size(), QSize(size, size) * int(ratio));
  const QImage image = pixmap.toImage();
  QVERIFY(OpaquePixels(image) > image.width() * image.height() / 10);
  QCOMPARE(image, RenderPicture(Picture(picture), size, ratio).toImage());  // the same each time
}

void PicturesTest::gridPicturesAreSharpAtRatioTwo_data() {
  QTest::addColumn<int>("picture");
  for (Picture p : {Picture::ClosedFolder, Picture::OpenFolder, Picture::ViewSmallIcons,
                    Picture::ViewLargeIcons, Picture::ViewList, Picture::ViewDetails,
                    Picture::DriveFixed, Picture::DriveRemovable})
    QTest::addRow("picture %d", int(p)) << int(p);
}

void PicturesTest::gridPicturesAreSharpAtRatioTwo() {
  QFETCH(int, picture);
  // Drawn on whole pixels at 16, these pictures stay on whole pixels at twice the resolution:
  // no more blurred pixels than at ratio 1, scaled by the number of pixels along an edge.
  const QImage one = RenderPicture(Picture(picture), 16, 1.0).toImage();
  const QImage two = RenderPicture(Picture(picture), 16, 2.0).toImage();
  QVERIFY2(PartialPixels(two) <= 2 * PartialPixels(one) + 4,
           qPrintable(QStringLiteral("%1 > 2 * %2").arg(PartialPixels(two)).arg(PartialPixels(one))));
  // Straight-edged pictures have (almost) no blurred pixels at all.
  if (picture == int(Picture::ViewSmallIcons) || picture == int(Picture::ViewList) ||
      picture == int(Picture::ViewDetails) || picture == int(Picture::DriveFixed))
    QCOMPARE(PartialPixels(two), 0);
}

void PicturesTest::marksDifferFromEachOther() {
  QList<QImage> images;
  for (int mark = 0; mark <= 4; ++mark)
    images << MarkIcon(mark).pixmap(QSize(16, 16), 1.0).toImage();
  for (int i = 0; i < images.size(); ++i)
    for (int j = i + 1; j < images.size(); ++j) QVERIFY(images[i] != images[j]);
  QVERIFY(MarkIcon(5).isNull());
  QVERIFY(MarkIcon(-1).isNull());
  QCOMPARE(PictureOf(MarkIcon(3)), int(Picture::MarkNoNamesake));
}

void PicturesTest::marksStayDistinctOnLightAndDarkPalettes_data() {
  QTest::addColumn<QColor>("background");
  QTest::addColumn<int>("size");
  for (int size : {16, 32}) {
    QTest::addRow("white, %d", size) << QColor(Qt::white) << size;
    QTest::addRow("dark grey, %d", size) << QColor(0x2A, 0x2A, 0x2A) << size;
    QTest::addRow("black, %d", size) << QColor(Qt::black) << size;
  }
}

void PicturesTest::marksStayDistinctOnLightAndDarkPalettes() {
  QFETCH(QColor, background);
  QFETCH(int, size);
  QList<QImage> images;
  for (int mark = 0; mark <= 4; ++mark) images << Over(background, MarkIcon(mark), size);
  for (int i = 0; i < images.size(); ++i)
    for (int j = i + 1; j < images.size(); ++j) QVERIFY(images[i] != images[j]);
  // The bars of "no namesake" reach beyond the face, onto the background: they are seen there
  // on every background, as about two thirds of their length are.
  const int seen = SeenBeyondFace(images[3], background);
  QVERIFY2(seen >= 2 * size / 3, qPrintable(QString::number(seen)));
}

void PicturesTest::iconsDrawAtTheRatioAskedFor() {
  const QIcon icon = PictureIcon(Picture::MarkSame);
  const QPixmap one = icon.pixmap(QSize(16, 16), 1.0);
  const QPixmap two = icon.pixmap(QSize(16, 16), 2.0);
  QCOMPARE(one.size(), QSize(16, 16));
  QCOMPARE(two.size(), QSize(32, 32));
  QCOMPARE(two.devicePixelRatio(), 2.0);
  QCOMPARE(two.toImage(), RenderPicture(Picture::MarkSame, 16, 2.0).toImage());
  // The large view asks for 32 pixels: the drawing made for that size.
  QCOMPARE(icon.pixmap(QSize(32, 32), 1.0).toImage(),
           RenderPicture(Picture::MarkSame, 32, 1.0).toImage());
  QVERIFY(icon.pixmap(QSize(32, 32), 1.0).toImage() != two.toImage());
}

void PicturesTest::pictureListsHoldTheirPictures() {
  const QtImageList marks16 = MarkImageList(16);
  const QtImageList marks32 = MarkImageList(32);
  QCOMPARE(marks16.ImageSize(), 16);
  QCOMPARE(marks32.ImageSize(), 32);
  QCOMPARE(marks16.Count(), std::size_t(5));
  for (int i = 0; i < 5; ++i) QCOMPARE(PictureOf(marks16.Icon(i)), PictureOf(MarkIcon(i)));
  QVERIFY(marks16.Icon(5).isNull());
  QVERIFY(marks16.Icon(-1).isNull());

  const QtImageList views = ViewStyleImageList();
  QCOMPARE(views.Count(), std::size_t(8));
  const Picture order[] = {Picture::ViewSmallIcons, Picture::ViewLargeIcons, Picture::ViewList,
                           Picture::ViewDetails};
  for (int i = 0; i < 8; ++i) QCOMPARE(PictureOf(views.Icon(i)), int(order[i % 4]));
}

void PicturesTest::treeListAddsOnePicturePerDrive() {
  QtTreeImageList list;
  QCOMPARE(list.Count(), std::size_t(2));
  QCOMPARE(PictureOf(list.Icon(0)), int(Picture::ClosedFolder));
  QCOMPARE(PictureOf(list.Icon(1)), int(Picture::OpenFolder));
  const unsigned types[] = {DRIVE_FIXED, DRIVE_CDROM, DRIVE_REMOTE, DRIVE_REMOVABLE,
                            DRIVE_RAMDISK, DRIVE_NO_ROOT_DIR};
  for (unsigned type : types) list.AddDriveImage("X:\\", type);
  QCOMPARE(list.Count(), std::size_t(8));
  for (std::size_t k = 0; k < 6; ++k) {
    const QIcon icon = list.Icon(int(k) + 2);
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(QSize(16, 16), 1.0).isNull());
    // Without an icon theme (as here) the drive's own drawing is used.
    if (!QIcon::hasThemeIcon(QStringLiteral("drive-harddisk")))
      QCOMPARE(PictureOf(icon), int(DrivePicture(types[k])));
  }
}

QTEST_MAIN(PicturesTest)
#include "test_pictures.moc"
