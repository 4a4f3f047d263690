// The window shows the program's icon, the handshake, and the PNG icon installed for the
// desktop is that same drawing.
#include <QImage>
#include <QPainter>
#include <QTest>

#include "forms/Pictures.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

class DesktopIconTest : public QObject {
  Q_OBJECT

 private slots:
  void theWindowShowsTheHandshake();
  void theDesktopsPngIsTheSameDrawing();
};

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
  QImage drawn(64, 64, QImage::Format_ARGB32_Premultiplied);
  drawn.fill(Qt::transparent);
  {
    QPainter painter(&drawn);
    DrawPicture(painter, Picture::Handshake, QRectF(0, 0, 64, 64));
  }
  QCOMPARE(installed.convertToFormat(QImage::Format_ARGB32),
           drawn.convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(DesktopIconTest)
#include "test_desktop_icon.moc"
