// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's view commands: tool bar and status bar on and off, the status panels'
// widths, the font command, File > Exit and the About box. Runs offscreen and under a Wayland
// compositor.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "widgets/Design.h"
#include "widgets/PictureBox.h"
#include "settings/Settings.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

// Starts the whole program for a test, triggers the main window's menu actions and compares the
// widgets, fonts and settings that result. The class holds no fields and each test builds its own
// ProgramFixture, so nothing passes from one test to the next through it; StartShown must succeed
// before the windows are used. A slot ending in _data fills the rows that its namesake fetches.
// Checks of a modal dialog are handed to WhenModal first, because the trigger that opens the
// dialog returns only once it is closed. Geometry is mostly polled with QTRY_COMPARE, since
// layouts settle in the event loop.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void statusPanelsHalveTheOuterWidth_data();
  void statusPanelsHalveTheOuterWidth();
  void statusPanelsKeepTheFolderBytes();
  void toolBarHidesAndShows();
  void statusBarHidesAndShows();
  void fontCommand_data();
  void fontCommand();
  void fontDialogConfirmedAsItOpened_data();
  void fontDialogConfirmedAsItOpened();
  void noMenuOfTheBarsOnARightClick();
  void exitClosesTheWindow();
  void aboutBoxExplainsTheMarks();
  void aboutBoxClosesWithItsButton();
};

// Panel 0 is expected to get half of the outer width by integer division: 801 gives 400 and 301
// gives 150, the odd pixel falling to panel 1.
void MainWindowTest::statusPanelsHalveTheOuterWidth_data() {
  QTest::addColumn<int>("outerWidth");
  QTest::addColumn<int>("panel0");
  QTest::newRow("odd width drops the remainder") << 801 << 400;
  QTest::newRow("even width") << 640 << 320;
  QTest::newRow("narrow") << 301 << 150;
}

void MainWindowTest::statusPanelsHalveTheOuterWidth() {
  QFETCH(int, outerWidth);
  QFETCH(int, panel0);
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  // resize() sets the size without the window frame, while the rows give the width with it. A
  // frame adding 2 pixels turns the row 801 into a resize to 799; where the platform draws no
  // frame the difference is 0.
  const int frame = w.frameGeometry().width() - w.width();
  w.resize(outerWidth - frame, w.height());
  // The outer width is awaited before the panel is looked at, so a resize that was not granted
  // fails here and is not mistaken for a wrong panel width.
  QTRY_COMPARE(w.frameGeometry().width(), outerWidth);
  QTRY_COMPARE(w.PanelWidth(0), panel0);
  // Panel 1 takes the rest of the bar, right of panel 0.
  QVERIFY(w.StatusPanel(1)->x() >= w.StatusPanel(0)->x() + panel0);
  QVERIFY(w.StatusPanel(1)->width() > 0);
  // QRect::right() is x + width - 1, the last column inside the panel, so strictly less than the
  // bar's width means the panel ends within the bar.
  QVERIFY(w.StatusPanel(1)->geometry().right() < w.StatusBar1->width());
}

void MainWindowTest::statusPanelsKeepTheFolderBytes() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  // The hex escape ends at the backslash, which is no hex digit. In UTF-8 the byte E9 would open a
  // three-byte sequence, and a backslash cannot continue one.
  const std::string notUtf8 = "C:\\Caf\xE9\\";  // a Latin-1 byte, not valid UTF-8
  w.SetPanelFolder(0, notUtf8);
  w.SetPanelFolder(1, "E:\\Share\\");
  // The folder must come back byte for byte although the text shown has U+FFFD in place of the bad
  // byte. The replacement cannot be reversed, so the folder must not be read back from the panel's
  // text.
  QCOMPARE(w.PanelFolder(0), notUtf8);
  QCOMPARE(w.PanelText(0), QStringLiteral("C:\\Caf\uFFFD\\"));
  QCOMPARE(w.PanelFolder(1), std::string("E:\\Share\\"));
  QCOMPARE(w.StatusPanel(1)->text(), QStringLiteral("E:\\Share\\"));
}

void MainWindowTest::toolBarHidesAndShows() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QVERIFY(w.M_V_ToolBar->isChecked());
  // Mapped into the window's coordinates, because a widget's own y() is relative to its parent and
  // might not change when the whole area moves.
  const int paneTop = w.Panel1->mapTo(&w, QPoint(0, 0)).y();
  const int barHeight = w.ToolBar1->height();

  w.M_V_ToolBar->trigger();
  QVERIFY(!w.M_V_ToolBar->isChecked());
  QVERIFY(!w.ToolBar1->isVisible());
  // The pane takes over exactly the space of the bar: with a top of 60 and a bar 28 high it moves
  // to 32. The new layout comes later than the hiding, hence the polling.
  QTRY_COMPARE(w.Panel1->mapTo(&w, QPoint(0, 0)).y(), paneTop - barHeight);
  QCOMPARE(w.ToolBar1->height(), barHeight);  // a hidden bar keeps its height

  w.M_V_ToolBar->trigger();
  QVERIFY(w.M_V_ToolBar->isChecked());
  QVERIFY(w.ToolBar1->isVisible());
  QTRY_COMPARE(w.Panel1->mapTo(&w, QPoint(0, 0)).y(), paneTop);
  QVERIFY(w.ToolBar1->geometry().bottom() < paneTop);
}

void MainWindowTest::statusBarHidesAndShows() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QVERIFY(w.M_V_StatusBar->isChecked());
  // The point at y = height lies just below the pane's last row, so this is its lower edge in
  // window coordinates. It should drop by the status bar's height when the bar goes and return
  // when the bar does.
  const int paneBottom = w.Panel2->mapTo(&w, QPoint(0, w.Panel2->height())).y();
  const int barHeight = w.StatusBar1->height();

  w.M_V_StatusBar->trigger();
  QVERIFY(!w.M_V_StatusBar->isChecked());
  QVERIFY(!w.StatusBar1->isVisible());
  QTRY_COMPARE(w.Panel2->mapTo(&w, QPoint(0, w.Panel2->height())).y(), paneBottom + barHeight);

  w.M_V_StatusBar->trigger();
  QVERIFY(w.M_V_StatusBar->isChecked());
  QVERIFY(w.StatusBar1->isVisible());
  QTRY_COMPARE(w.Panel2->mapTo(&w, QPoint(0, w.Panel2->height())).y(), paneBottom);
}

void MainWindowTest::fontCommand_data() {
  QTest::addColumn<QString>("choice");  // what the user does in the dialog
  QTest::addColumn<bool>("applied");
  QTest::newRow("cancel") << "cancel" << false;
  // A change of style alone does not count as a new font. QFont's comparison includes weight,
  // italic and underline, so these rows also prove that no part of the style slips through.
  QTest::newRow("same face and size, bold") << "bold" << false;
  QTest::newRow("same face and size, italic and underlined") << "italic" << false;
  QTest::newRow("new size") << "size" << true;
  QTest::newRow("new face") << "face" << true;
}

void MainWindowTest::fontCommand() {
  QFETCH(QString, choice);
  QFETCH(bool, applied);
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  TfrmFC& fc = program.FC();
  const QFont before = w.font();
  const QFont fcBefore = fc.font();
  // Taken before the command runs, since the result window's buttons are expected to keep this
  // font even when its text changes.
  const QFont buttonBefore = fc.Button1->font();
  QCOMPARE(fc.RichEdit1->font(), before);  // the result window took the main window's font

  QFont shownInDialog;
  QFont chosen = before;
  // Takes the place of the dialog and answers at once, nullopt meaning cancelled. It captures by
  // reference so that the font offered and the font chosen can be compared after the trigger.
  w.SetFontDialog([&](const QFont& initial, QWidget*) -> std::optional<QFont> {
    shownInDialog = initial;
    if (choice == "cancel") return std::nullopt;
    if (choice == "bold") chosen.setBold(true);
    if (choice == "italic") {
      chosen.setItalic(true);
      chosen.setUnderline(true);
    }
    if (choice == "size") chosen.setPointSize(before.pointSize() + 3);
    if (choice == "face") chosen.setFamily(QStringLiteral("DejaVu Serif"));
    return chosen;
  });
  w.M_V_Font->trigger();
  QCOMPARE(shownInDialog, before);  // the dialog starts from the window's font

  if (!applied) {
    QCOMPARE(w.font(), before);
    QCOMPARE(fc.RichEdit1->font(), before);
    return;
  }
  QCOMPARE(w.font(), chosen);
  // The window's controls follow its font ...
  QCOMPARE(w.TreeView1->font(), chosen);
  QCOMPARE(w.ListView2->CurrentView()->font(), chosen);
  QCOMPARE(w.StatusPanel(0)->font(), chosen);
  // ... and so does the result window's text, while the result window and its buttons keep
  // the font they had.
  QCOMPARE(fc.RichEdit1->font(), chosen);
  QCOMPARE(fc.font(), fcBefore);
  QCOMPARE(fc.Button1->font(), buttonBefore);
  QCOMPARE(fc.Button2->font(), buttonBefore);
  // The menus keep the desktop's menu font.
  QCOMPARE(w.MainMenu1->font(), QApplication::font(w.MainMenu1));
  // QApplication::font(widget) gives the application's font for that widget's class, which is what
  // a menu has when the window's new font does not reach it.
  for (QMenu* menu : {w.M_F_File, w.M_V_View, w.M_H_Help, w.PopupMenu1})
    QCOMPARE(menu->font(), QApplication::font(menu));
}

void MainWindowTest::fontDialogConfirmedAsItOpened_data() {
  QTest::addColumn<int>("sizeStep");  // points added in the dialog
  QTest::newRow("nothing changed") << 0;
  QTest::newRow("only the size changed") << 2;
}

void MainWindowTest::fontDialogConfirmedAsItOpened() {
  QFETCH(int, sizeStep);
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  // The designed face is not installed here: the desktop shows another face in its place.
  const QString stored = w.font().family();
  QCOMPARE(stored, QStringLiteral("ＭＳ Ｐゴシック"));
  // family() returns the name asked for, QFontInfo the face really matched. The test means
  // something only while the two differ, so it fails here on a machine where the designed face is
  // installed.
  QVERIFY(QFontInfo(w.font()).family() != stored);
  const int size = w.font().pointSize();

  w.SetFontDialog(RunFontDialog);  // the desktop's own font dialog
  bool confirmed = false;
  // Set up before the trigger, which blocks while the dialog is open.
  WhenModal([&](QWidget* dialog) {
    auto* fonts = qobject_cast<QFontDialog*>(dialog);
    QVERIFY(fonts);
    if (sizeStep) {
      QFont f = fonts->currentFont();
      f.setPointSize(size + sizeStep);
      fonts->setCurrentFont(f);
    }
    // A failing QVERIFY inside the lambda leaves only the lambda. The flag, checked after the
    // trigger, shows that the steps ran through to the confirmation.
    confirmed = true;
    fonts->accept();
  });
  w.M_V_Font->trigger();
  QVERIFY(confirmed);
  // The dialog works with the substituted face, yet the stored name must survive its confirmation;
  // only the size may move, for instance from 9 to 11 with a step of 2.
  QCOMPARE(w.font().family(), stored);
  QCOMPARE(w.font().pointSize(), size + sizeStep);
  w.close();
  // Read after the window is closed. The face name is expected as UTF-8, which is what
  // toStdString() yields.
  QCOMPARE(program.platform.registry[kSettingsKey].at("FontName"),
           (RegValue{REG_SZ, stored.toStdString()}));
}

void MainWindowTest::noMenuOfTheBarsOnARightClick() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  // bottomRight() is the last pixel inside the rectangle; two pixels further in is still on the
  // bar.
  const QPoint barSpot = w.ToolBar1->rect().bottomRight() - QPoint(2, 2);  // right of the buttons
  const QPoint menuSpot = w.MainMenu1->rect().bottomRight() - QPoint(2, 2);  // right of the menus
  for (const auto& [target, at] : {std::pair<QWidget*, QPoint>{w.MainMenu1, menuSpot},
                                   std::pair<QWidget*, QPoint>{w.ToolBar1, barSpot}}) {
    // A menu that opens anyway is noted and closed, so the test goes on.
    QWidget* opened = nullptr;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        opened = popup;
        popup->close();
      }
    });
    closer.start(20);
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, at);
    // The context menu request is sent by hand as well, because a simulated click delivers mouse
    // events and need not produce the request a desktop would add.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &request);
    // Long enough for the 20 ms timer to fire and note a menu that opened without blocking.
    QTest::qWait(50);
    QCOMPARE(opened, static_cast<QWidget*>(nullptr));
    QCOMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(nullptr));
    QVERIFY(w.ToolBar1->isVisible());
    QVERIFY(w.M_V_ToolBar->isChecked());
  }
}

void MainWindowTest::exitClosesTheWindow() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QVERIFY(w.isVisible());
  w.M_F_Exit->trigger();
  // Checked without waiting: the window must be hidden by the time the action returns.
  QVERIFY(!w.isVisible());
}

void MainWindowTest::aboutBoxExplainsTheMarks() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmAbout& about = program.About();
  bool checked = false;
  WhenModal([&](QWidget* dialog) {
    QCOMPARE(dialog, &about);
    QCOMPARE(about.windowTitle(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(about.size(), QSize(Scaled(470), Scaled(374)));
    QCOMPARE(about.minimumSize(), about.maximumSize());  // no resizing
    // A Wayland compositor places the box itself and tells the program nothing of where.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
      const QRect screen = about.screen()->geometry();
      // QRect::center() rounds to whole pixels, so the two centres may differ by one.
      QVERIFY(qAbs(about.frameGeometry().center().x() - screen.center().x()) <= 1);
      QVERIFY(qAbs(about.frameGeometry().center().y() - screen.center().y()) <= 1);
    }
    QCOMPARE(about.ProductName->text(), QStringLiteral("Tandrel"));
    QCOMPARE(about.Version->text(), QStringLiteral("Version 1.0"));
    QVERIFY(about.Panel1->isAncestorOf(about.ProductName));
    QCOMPARE(about.Panel1->frameShadow(), QFrame::Sunken);
    QCOMPARE(about.ProgramIcon->ShownPicture(), Picture::Handshake);
    QCOMPARE(about.Label1->text(), QStringLiteral("アイコンの説明"));
    QVERIFY(about.Label1->font().bold() && about.Label1->font().italic() &&
            about.Label1->font().underline());
    // The four marks in the order same, newer, no namesake, older, each beside its text.
    const QList<TImage*> images{about.Image1, about.Image3, about.Image5, about.Image7};
    const QList<QLabel*> labels{about.Label2, about.Label3, about.Label4, about.Label5};
    const QList<Picture> marks{Picture::MarkSame, Picture::MarkNewer, Picture::MarkNoNamesake,
                               Picture::MarkOlder};
    const QStringList texts{"相手ディレクトリと同じファイル", "相手ディレクトリより新しいファイル",
                            "相手ディレクトリには存在しないファイル",
                            "相手ディレクトリより古いファイル"};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(images[i]->ShownPicture(), marks[i]);
      QCOMPARE(images[i]->PictureRect().size(), QSize(16, 16));
      QCOMPARE(images[i]->PictureRect().center(), images[i]->rect().center());
      QCOMPARE(labels[i]->text(), texts[i]);
      QVERIFY(labels[i]->font().bold());
      if (i > 0) QVERIFY(images[i]->y() > images[i - 1]->y());
      QVERIFY(labels[i]->x() > images[i]->x());
    }
    QVERIFY(about.OKButton->isDefault());
    // The focus, once the box is active (a Wayland compositor may leave it inactive).
    QVERIFY(about.focusWidget() == about.OKButton);
    SaveScreenshot(&about, QStringLiteral("about"));
    checked = true;
    // Comes last because it closes the box. The key goes to the box and not to the button, so it
    // tests that Return reaches the default button.
    QTest::keyClick(&about, Qt::Key_Return);
  });
  program.Main().M_H_About->trigger();  // returns when the box is closed
  QVERIFY(checked);
  QVERIFY(!about.isVisible());
  QCOMPARE(about.result(), int(QDialog::Accepted));
}

void MainWindowTest::aboutBoxClosesWithItsButton() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmAbout& about = program.About();
  WhenModal([&](QWidget*) { QTest::mouseClick(about.OKButton, Qt::LeftButton); });
  // Calls the handler directly, without the menu action. It too returns only after the click
  // prepared above has closed the box.
  program.Main().M_H_AboutClick(nullptr);
  QVERIFY(!about.isVisible());
  QCOMPARE(about.result(), int(QDialog::Accepted));
}

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
