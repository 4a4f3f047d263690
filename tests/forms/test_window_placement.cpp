// SPDX-License-Identifier: GPL-3.0-or-later
// The window's place from one run to the next, as a user meets it: the program is started on
// this machine's settings file, its window is maximised, minimised, moved or left alone, closed,
// and started again. The stored rectangle is the outer one (frame and caption included) of the
// normal state and comes back as it was. Runs offscreen, where windows have no frames, under a
// real window manager on an X server, which frames the window after it is shown, and under a
// Wayland compositor, which neither lets a program place its window nor tells it where the
// window is: there the size and the state follow the window, and the stored place stays.
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "widgets/Design.h"
#include "forms/Startup.h"
#include "platform/posix/PosixPlatform.h"
#include "settings/Settings.h"
#include "tests/fake/FakePlatform.h"

using namespace tandrel;

namespace {

// The designed place and outer size of the main window.
const QRect kDesigned(Scaled(0), Scaled(-1), Scaled(735), Scaled(486));

QRect NormalRect(const WindowPlacement& p) {
  return {QPoint(p.left, p.top), QPoint(p.right - 1, p.bottom - 1)};
}

WindowPlacement Placement(std::uint32_t showCmd, const QRect& normal) {
  WindowPlacement p;
  p.showCmd = showCmd;
  p.left = normal.left();
  p.top = normal.top();
  p.right = normal.right() + 1;
  p.bottom = normal.bottom() + 1;
  return p;
}

// The window's outer rectangle, frame and caption included, with the frame as the window system
// reports it now: the widget's own frameGeometry() takes in a new frame only at its next move
// or resize, and a window manager may change the frame after those (when it maximises).
QRect Outer(const QWidget& w) {
  return w.geometry().marginsAdded(w.windowHandle()->frameMargins());
}

QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Whether the window system tells a program where its window is (Wayland does not).
bool PositionsKnown() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The window shows with the outer rectangle `expected`, as far as the window system tells.
bool Shows(const QWidget& w, const QRect& expected) {
  return PositionsKnown() ? Outer(w) == expected : Outer(w).size() == expected.size();
}

// The window is maximised onto the work area.
bool ShowsMaximised(const QWidget& w) {
  return PositionsKnown() ? Outer(w) == WorkArea() : w.isMaximized();
}

QString Mismatch(const QWidget& w, const QRect& expected) {
  const QRect outer = Outer(w);
  return QStringLiteral("outer %1,%2 %3x%4, expected %5,%6 %7x%8")
      .arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())
      .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height());
}

// How long a window manager may take to frame, map, place or change the state of the window: it
// answers at its own pace, slowly on a busy machine. Every check waits for the state it checks,
// up to this deadline.
constexpr int kDeadline = 60000;

}  // namespace

// Wait for the window to show so, up to the deadline.
#define VERIFY_SHOWN(w, expected) \
  QTRY_VERIFY2_WITH_TIMEOUT(Shows(w, expected), qPrintable(Mismatch(w, expected)), kDeadline)
#define VERIFY_MAXIMISED(w) \
  QTRY_VERIFY2_WITH_TIMEOUT(ShowsMaximised(w), qPrintable(Mismatch(w, WorkArea())), kDeadline)

class WindowPlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void firstRunHasTheDesignedOuterRectangle();
  void closedMaximisedKeepsItsNormalRectangle_data();
  void closedMaximisedKeepsItsNormalRectangle();
  void movedAndResizedComesBackWhereItWas();
  void storedPlaceOutlivesARun();
  void placeOnNoScreenComesOntoTheScreen_data();
  void placeOnNoScreenComesOntoTheScreen();
  void minimisedComesBackAsItWasBeforeMinimising_data();
  void minimisedComesBackAsItWasBeforeMinimising();

 private:
  // Starts the program as it starts for a user (the settings, the creation event, then the
  // window shown) and waits until the window is on the screen, unless it starts minimised.
  std::unique_ptr<ProgramWindows> Start() {
    std::unique_ptr<ProgramWindows> windows = StartProgram(*platform_, messages_);
    if (!windows) return nullptr;
    TfrmMain& main = *windows->main;
    main.show();
    if (!main.isMinimized() && !QTest::qWaitForWindowExposed(&main, kDeadline)) return nullptr;
    return windows;
  }
  // Closes the window, which saves the settings, and ends the run.
  static void Close(std::unique_ptr<ProgramWindows>& windows) {
    windows->main->close();
    windows.reset();
    QCoreApplication::processEvents();
  }
  WindowPlacement Stored() const {
    TRegistry key(platform_->OpenCurrentUserKey(kSettingsKey));
    std::string bytes(kWindowPlacementSize, '\0');
    bytes.resize(key.ReadBinaryData("WndPlace", bytes.data(), bytes.size()));
    WindowPlacement placement;
    DecodePlacement(bytes, placement);
    return placement;
  }
  void Store(const WindowPlacement& placement) const {
    TRegistry key(platform_->OpenCurrentUserKey(kSettingsKey));
    const std::string record = EncodePlacement(placement);
    key.WriteBinaryData("WndPlace", record.data(), record.size());
    key.CloseKey();
  }

  std::unique_ptr<QTemporaryDir> temporary_;
  std::unique_ptr<PosixPlatform> platform_;
  FakeMessageBox messages_;
};

void WindowPlacementTest::init() {
  temporary_ = std::make_unique<QTemporaryDir>();
  QVERIFY(temporary_->isValid());
  const std::string root = QDir(temporary_->path()).canonicalPath().toStdString();
  QVERIFY(QDir(QString::fromStdString(root)).mkpath(QStringLiteral("c/Work")));
  QVERIFY(QDir(QString::fromStdString(root)).mkpath(QStringLiteral("config")));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root + "/config"));
  platform_ = std::make_unique<PosixPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root + "/c", DRIVE_FIXED}}, "C:\\sys");
  messages_ = FakeMessageBox{};
}

void WindowPlacementTest::cleanup() {
  platform_.reset();
  temporary_.reset();
}

void WindowPlacementTest::firstRunHasTheDesignedOuterRectangle() {
  std::unique_ptr<ProgramWindows> windows = Start();
  QVERIFY(windows);
  VERIFY_SHOWN(*windows->main, kDesigned);
  Close(windows);
  const WindowPlacement stored = Stored();
  QCOMPARE(NormalRect(stored), kDesigned);
  QCOMPARE(stored.showCmd, std::uint32_t(SW_SHOWNORMAL));
  QCOMPARE(stored.flags, 0u);
}

void WindowPlacementTest::closedMaximisedKeepsItsNormalRectangle_data() {
  QTest::addColumn<QRect>("normal");  // the stored normal rectangle before the first run
  QTest::newRow("first run, designed rectangle") << QRect();
  QTest::newRow("a rectangle of an earlier run") << QRect(150, 100, 700, 500);
}

// Three runs that end maximised; each run first takes the window back to normal, where it must
// take the stored rectangle, and maximises it again.
void WindowPlacementTest::closedMaximisedKeepsItsNormalRectangle() {
  QFETCH(QRect, normal);
  if (!normal.isNull()) Store(Placement(SW_SHOWNORMAL, normal));
  const QRect expected = normal.isNull() ? kDesigned : normal;
  for (int run = 1; run <= 3; ++run) {
    std::unique_ptr<ProgramWindows> windows = Start();
    QVERIFY(windows);
    TfrmMain& w = *windows->main;
    if (run > 1) {
      QTRY_VERIFY_WITH_TIMEOUT(w.isMaximized(), kDeadline);
      VERIFY_MAXIMISED(w);
      w.showNormal();
    }
    VERIFY_SHOWN(w, expected);
    w.showMaximized();
    VERIFY_MAXIMISED(w);
    Close(windows);
    const WindowPlacement stored = Stored();
    QCOMPARE(stored.showCmd, std::uint32_t(SW_SHOWMAXIMIZED));
    QCOMPARE(NormalRect(stored), expected);
  }
}

// The user moves and sizes the window by its outer frame; three runs keep what the user did.
// Where the window system does not tell the place, the size is kept, at the place stored.
void WindowPlacementTest::movedAndResizedComesBackWhereItWas() {
  const QRect chosen(200, 120, 640, 480);
  const QRect kept = PositionsKnown() ? chosen : QRect(kDesigned.topLeft(), chosen.size());
  for (int run = 1; run <= 3; ++run) {
    std::unique_ptr<ProgramWindows> windows = Start();
    QVERIFY(windows);
    TfrmMain& w = *windows->main;
    if (run == 1) {
      VERIFY_SHOWN(w, kDesigned);
      const QSize frame = Outer(w).size() - w.size();
      w.move(chosen.topLeft());
      w.resize(chosen.size() - frame);
    }
    VERIFY_SHOWN(w, chosen);
    Close(windows);
    const WindowPlacement stored = Stored();
    QCOMPARE(stored.showCmd, std::uint32_t(SW_SHOWNORMAL));
    QCOMPARE(NormalRect(stored), kept);
  }
}

// A run that leaves the window where it was stored stores it there again, whether or not the
// window system tells the program where the window is.
void WindowPlacementTest::storedPlaceOutlivesARun() {
  const QRect stored(200, 150, 640, 480);
  Store(Placement(SW_SHOWNORMAL, stored));
  for (int run = 1; run <= 2; ++run) {
    std::unique_ptr<ProgramWindows> windows = Start();
    QVERIFY(windows);
    VERIFY_SHOWN(*windows->main, stored);
    Close(windows);
    QCOMPARE(NormalRect(Stored()), stored);
  }
}

void WindowPlacementTest::placeOnNoScreenComesOntoTheScreen_data() {
  QTest::addColumn<QPoint>("stored");  // the stored top left corner; the size is 600x400
  QTest::addColumn<QString>("where");  // where the window is to come
  QTest::newRow("far above and left") << QPoint(-32767, -32767) << "top left";
  QTest::newRow("far below and right") << QPoint(30000, 30000) << "bottom right";
  QTest::newRow("left, at a height on the screen") << QPoint(-5000, 100) << "left edge";
  // As a Wayland session could leave it: the caption above the top of the screen.
  QTest::newRow("caption above the screen") << QPoint(-3, -30) << "top left";
}

void WindowPlacementTest::placeOnNoScreenComesOntoTheScreen() {
  QFETCH(QPoint, stored);
  QFETCH(QString, where);
  const QSize size(600, 400);
  Store(Placement(SW_SHOWNORMAL, QRect(stored, size)));
  const QRect work = WorkArea();
  QRect expected(work.topLeft(), size);
  if (where == QLatin1String("bottom right")) expected.moveBottomRight(work.bottomRight());
  if (where == QLatin1String("left edge")) expected.moveTop(100);

  std::unique_ptr<ProgramWindows> windows = Start();
  QVERIFY(windows);
  VERIFY_SHOWN(*windows->main, expected);
  Close(windows);
  QCOMPARE(NormalRect(Stored()), expected);
}

void WindowPlacementTest::minimisedComesBackAsItWasBeforeMinimising_data() {
  QTest::addColumn<bool>("fromMaximised");
  QTest::addColumn<std::uint32_t>("flags");  // stored with the minimised show command
  QTest::newRow("minimised from maximised") << true << std::uint32_t(WPF_RESTORETOMAXIMIZED);
  QTest::newRow("minimised from normal") << false << std::uint32_t(0);
}

void WindowPlacementTest::minimisedComesBackAsItWasBeforeMinimising() {
  QFETCH(bool, fromMaximised);
  QFETCH(std::uint32_t, flags);
  if (!PositionsKnown())
    QSKIP("a Wayland compositor tells a program neither that its window is minimised nor lets "
          "it restore the window");
  {
    std::unique_ptr<ProgramWindows> windows = Start();
    QVERIFY(windows);
    TfrmMain& w = *windows->main;
    VERIFY_SHOWN(w, kDesigned);
    if (fromMaximised) {
      w.showMaximized();
      VERIFY_MAXIMISED(w);
    }
    w.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(w.isMinimized(), kDeadline);
    Close(windows);
  }
  WindowPlacement stored = Stored();
  QCOMPARE(stored.showCmd, std::uint32_t(SW_SHOWMINIMIZED));
  QCOMPARE(stored.flags, flags);
  QCOMPARE(NormalRect(stored), kDesigned);

  std::unique_ptr<ProgramWindows> windows = Start();
  QVERIFY(windows);
  TfrmMain& w = *windows->main;
  QVERIFY(w.isMinimized());
  // The window manager has taken the window (it has given it a frame), and it is in the task
  // bar: restored from there.
  QTRY_VERIFY_WITH_TIMEOUT(!w.windowHandle()->frameMargins().isNull(), kDeadline);
  w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
  QVERIFY(QTest::qWaitForWindowExposed(&w, kDeadline));
  // The window manager tells the state it gives the window after mapping it.
  QTRY_COMPARE_WITH_TIMEOUT(w.isMaximized(), fromMaximised, kDeadline);
  VERIFY_SHOWN(w, fromMaximised ? WorkArea() : kDesigned);
  if (fromMaximised) {
    w.showNormal();
    VERIFY_SHOWN(w, kDesigned);
  }
  Close(windows);
  stored = Stored();
  QCOMPARE(stored.showCmd, std::uint32_t(SW_SHOWNORMAL));
  QCOMPARE(stored.flags, 0u);
  QCOMPARE(NormalRect(stored), kDesigned);
}

QTEST_MAIN(WindowPlacementTest)
#include "test_window_placement.moc"
