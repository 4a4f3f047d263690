// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window goes when its place lies on no screen, or its caption does: onto the nearest
// screen, inside its work area, at its own size.
#include <QTest>

#include "widgets/ScreenFit.h"

using namespace tandrel;

// Lets a data column carry a list of screens. The macro has to stand outside any namespace, hence
// the full type name.
Q_DECLARE_METATYPE(QList<tandrel::ScreenArea>)

namespace {

// Two screens side by side; a panel of 30 pixels along the bottom of each.
const QList<ScreenArea> kTwoScreens{{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994)},
                                    {QRect(1280, 0, 800, 600), QRect(1280, 0, 800, 570)}};
// No panel here: the work area is the whole screen.
const QList<ScreenArea> kOneScreen{{QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)}};

}  // namespace

class ScreenFitTest : public QObject {
  Q_OBJECT

 private slots:
  void placeOnNoScreen_data();
  void placeOnNoScreen();
};

void ScreenFitTest::placeOnNoScreen_data() {
  QTest::addColumn<QList<ScreenArea>>("screens");
  QTest::addColumn<QRect>("outer");
  QTest::addColumn<QRect>("placed");
  QTest::newRow("on a screen: kept") << kTwoScreens << QRect(100, 50, 640, 480)
                                     << QRect(100, 50, 640, 480);
  // The window spans x -639 to 0 and its caption y -29 to 0, so they share just the pixel (0, 0)
  // with the screen.
  QTest::newRow("one pixel of the caption on a screen: kept")
      << kTwoScreens << QRect(-639, -29, 640, 480) << QRect(-639, -29, 640, 480);
  // Here the shared pixel belongs to the bottom row; the caption, y -479 to -450, can't be
  // reached.
  QTest::newRow("one pixel on a screen, the caption above it: the screen's corner")
      << kTwoScreens << QRect(-639, -479, 640, 480) << QRect(0, 0, 640, 480);
  // The caption ends at y -1, one pixel short. Once moved, the window also loses its overhang of 3
  // pixels on the left.
  QTest::newRow("caption just above the screen: brought down")
      << kTwoScreens << QRect(-3, -30, 640, 480) << QRect(0, 0, 640, 480);
  // Only y changes: 1400 + 640 = 2040 still fits before the right edge at 2080.
  QTest::newRow("caption above the second screen: brought down there")
      << kTwoScreens << QRect(1400, -300, 640, 480) << QRect(1400, 0, 640, 480);
  QTest::newRow("partly on the second screen: kept") << kTwoScreens << QRect(2000, 500, 640, 480)
                                                     << QRect(2000, 500, 640, 480);
  QTest::newRow("far above and left: the first screen's corner")
      << kTwoScreens << QRect(-32767, -32767, 588, 389) << QRect(0, 0, 588, 389);
  QTest::newRow("left of everything, height kept") << kTwoScreens << QRect(-5000, 100, 588, 389)
                                                   << QRect(0, 100, 588, 389);
  // The work area ends at 994, not 1024: 994 - 389 = 605.
  QTest::newRow("below the first screen: above its panel")
      << kTwoScreens << QRect(300, 1100, 588, 389) << QRect(300, 605, 588, 389);
  // Flush right is 1280 + 800 - 588 = 1492.
  QTest::newRow("right of everything: the second screen, flush right")
      << kTwoScreens << QRect(9000, 100, 588, 389) << QRect(1492, 100, 588, 389);
  // The second screen is 100 pixels away, the first 220. Then y is 570 - 389 = 181, and x goes
  // back from 1500 to 1492 to fit.
  QTest::newRow("below the second screen only: the second screen")
      << kTwoScreens << QRect(1500, 700, 588, 389) << QRect(1492, 181, 588, 389);
  // When the size can't fit, the top left corner wins and the window hangs out at the right and
  // bottom.
  QTest::newRow("larger than the work area: its top left corner")
      << kOneScreen << QRect(-3000, -3000, 1000, 700) << QRect(0, 0, 1000, 700);
  QTest::newRow("no screens: kept") << QList<ScreenArea>{} << QRect(-32767, -32767, 588, 389)
                                    << QRect(-32767, -32767, 588, 389);
}

void ScreenFitTest::placeOnNoScreen() {
  QFETCH(QList<ScreenArea>, screens);
  QFETCH(QRect, outer);
  QFETCH(QRect, placed);
  // This height sets the border between the rows at y -29, kept, and y -30, moved.
  const int captionHeight = 30;
  QCOMPARE(OntoNearestScreen(outer, screens, captionHeight), placed);
}

// No window system is needed, as the screens are plain data handed to the function.
QTEST_GUILESS_MAIN(ScreenFitTest)
#include "test_screen_fit.moc"
