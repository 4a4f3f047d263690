// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as designed: its controls under their names, their sizes, the menus, the
// context menu, the tool bar, the status bar and the keyboard's tab order.
#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "widgets/Design.h"
#include "widgets/Pictures.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

// Each test starts a fresh program through ProgramFixture and compares its main window with
// literal tables, so a changed name, caption, order or size in the window fails here until the
// table is changed too. Tests that just read names, texts and action states use Start(); those
// that need geometry, focus or screenshots use StartShown(). Table-driven tests take one control
// per row from the _data slot that Qt Test runs before them. The last test fills both panes
// through their trees and saves pictures of the result.
class MainLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsCarryTheirDesignNames_data();
  void controlsCarryTheirDesignNames();
  void designedSizesAreScaledToLogicalPixels();
  void viewMenuHoldsItsItemsInOrder();
  void captionsAreExact_data();
  void captionsAreExact();
  void contextMenuHoldsItsItemsInOrder();
  void toolButtonsFollowTheDesign_data();
  void toolButtonsFollowTheDesign();
  void tabOrderRunsUpperTreeUpperListLowerListLowerTree();
  void windowWithContent();
};

void MainLayoutTest::controlsCarryTheirDesignNames_data() {
  QTest::addColumn<QString>("name");
  // The name as the meta-object reports it, so the program's own widget classes need their
  // namespace in front.
  QTest::addColumn<QString>("className");
  const char* rows[][2] = {
      {"ToolBar1", "QToolBar"},     {"Panel1", "QFrame"},
      {"TreeView1", "tandrel::TTreeView"}, {"Splitter2", "QSplitter"},
      {"ListView1", "tandrel::TListView"}, {"Splitter1", "QSplitter"},
      {"Panel2", "QFrame"},         {"TreeView2", "tandrel::TTreeView"},
      {"Splitter3", "QSplitter"},   {"ListView2", "tandrel::TListView"},
      {"StatusBar1", "QStatusBar"}, {"MainMenu1", "QMenuBar"},
      {"PopupMenu1", "QMenu"},      {"M_F_File", "QMenu"},
      {"M_V_View", "QMenu"},        {"M_H_Help", "QMenu"},
  };
  for (const auto& row : rows) QTest::newRow(row[0]) << row[0] << row[1];
}

void MainLayoutTest::controlsCarryTheirDesignNames() {
  QFETCH(QString, name);
  QFETCH(QString, className);
  ProgramFixture program;
  QVERIFY(program.Start());
  // Searches all descendants for any QObject of that name, so a control of the wrong type is still
  // found and is then reported by its class, not as missing.
  const QObject* control = program.Main().findChild<QObject*>(name);
  QVERIFY2(control, qPrintable(name));
  // An exact match on the most derived class with a meta-object: a subclass with its own Q_OBJECT
  // would not pass as its base.
  QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
}

void MainLayoutTest::designedSizesAreScaledToLogicalPixels() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QCOMPARE(w.windowTitle(), QStringLiteral("Tandrel"));
  // The number behind each size is the designed one. It is multiplied by 96/120 = 0.8 and rounded
  // to the nearest pixel: 35 gives 28, 137 gives 109.6 and so 110, 4 gives 3.2 and so 3, 26 gives
  // 20.8 and so 21.
  QCOMPARE(w.ToolBar1->height(), 28);   // 35 at 120 pixels per inch
  QCOMPARE(w.Panel1->height(), 160);    // 200
  // The window's own accessors have to agree with the widgets' real sizes, here and for the two
  // tree widths below.
  QCOMPARE(w.Panel1Height(), 160);
  QCOMPARE(w.TreeView1->width(), 110);  // 137
  QCOMPARE(w.TreeView2->width(), 110);
  QCOMPARE(w.TreeWidth1(), 110);
  QCOMPARE(w.TreeWidth2(), 110);
  QCOMPARE(w.Splitter1->handleWidth(), 3);  // 4
  QCOMPARE(w.Splitter2->handleWidth(), 4);  // 5
  QCOMPARE(w.Splitter3->handleWidth(), 4);
  QCOMPARE(w.StatusBar1->height(), 21);  // 26
  QCOMPARE(w.TreeView1->indentation(), 15);  // 19
  // The panes' children sit one pixel inside the panels' bevel.
  QCOMPARE(w.TreeView1->mapTo(w.Panel1, QPoint(0, 0)), QPoint(1, 1));
  QCOMPARE(w.TreeView2->mapTo(w.Panel2, QPoint(0, 0)), QPoint(1, 1));
  // The lower pane fills the rest: below Panel1 and the splitter, down to the status bar.
  QCOMPARE(w.Panel2->mapTo(&w, QPoint(0, 0)).y(),
           w.Panel1->mapTo(&w, QPoint(0, 0)).y() + 160 + 3);
  // The lower edge of Panel2 meets the top of the status bar, with no gap and no overlap.
  QCOMPARE(w.Panel2->mapTo(&w, QPoint(0, w.Panel2->height())).y(), w.StatusBar1->y());
  // The trees keep their widths when the window grows; the lists take the rest.
  w.resize(w.width() + 100, w.height() + 50);
  QTRY_COMPARE(w.TreeView1->width(), 110);
  // None of the added height goes to the upper pane.
  QCOMPARE(w.Panel1->height(), 160);
  QCOMPARE(w.TreeView2->width(), 110);
}

void MainLayoutTest::viewMenuHoldsItsItemsInOrder() {
  ProgramFixture program;
  QVERIFY(program.Start());
  QStringList names;
  // Collects object names, not captions, so this test is about order alone; the captions have a
  // test of their own. Separators are named too and count in the order.
  for (QAction* a : program.Main().M_V_View->actions()) names << a->objectName();
  QCOMPARE(names, (QStringList{"M_V_ToolBar", "M_V_StatusBar", "M_V_003", "M_V_Font", "M_V_001",
                               "M_V_SmallIcon1", "M_V_BigIcon1", "M_V_List1", "M_V_Detail1",
                               "M_V_002", "M_V_SmallIcon2", "M_V_BigIcon2", "M_V_List2",
                               "M_V_Detail2",
                               // The program's own, after the standard view items.
                               "M_V_004", "M_V_Exclude"}));
  QStringList top;
  for (QAction* a : program.Main().MainMenu1->actions()) top << a->text();
  // The ampersand marks the access key and is part of the text, so Alt+F, Alt+V and Alt+H are
  // checked along with the words.
  QCOMPARE(top, (QStringList{"ﾌｧｲﾙ(&F)", "表示(&V)", "ﾍﾙﾌﾟ(&H)"}));
  // The names do not tell a separator from a command, so each one is asked.
  for (const char* separator : {"M_V_003", "M_V_001", "M_V_002", "M_V_004"})
    QVERIFY(Child<QAction>(&program.Main(), separator)->isSeparator());
  // No item has a shortcut key but the undo of the last run, which shows Ctrl+Z.
  for (QAction* a : program.Main().findChildren<QAction*>())
    QCOMPARE(a->shortcut(), a == program.Main().M_F_Undo ? QKeySequence(Qt::CTRL | Qt::Key_Z)
                                                           : QKeySequence());
}

void MainLayoutTest::captionsAreExact_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  // The captions mix half-width and full-width kana, and two contain a full-width comma. They are
  // compared character by character, so an editor or tool that normalises the width would break
  // the test.
  const char* rows[][2] = {
      {"M_F_Align", "フォルダの中身を揃える(&A)..."},
      {"M_F_Undo", "直前の揃えを元に戻す(&U)"},
      {"M_F_Forget", "前回の揃えの記録を消す(&M)..."},
      {"M_F_Exit", "終了(&X)"},
      {"M_V_ToolBar", "ツールバー"},
      {"M_V_StatusBar", "ステータスバー"},
      {"M_V_Font", "ﾌｫﾝﾄ(&F)..."},
      {"M_V_SmallIcon1", "上段-小さいアイコン"},
      {"M_V_BigIcon1", "上段-大きいアイコン"},
      {"M_V_List1", "上段-一覧"},
      {"M_V_Detail1", "上段-詳細"},
      {"M_V_SmallIcon2", "下段-小さいアイコン"},
      {"M_V_BigIcon2", "下段-大きいアイコン"},
      {"M_V_List2", "下段-一覧"},
      {"M_V_Detail2", "下段-詳細"},
      {"M_V_Exclude", "除外の設定(&E)..."},
      {"M_H_About", "ﾊﾞｰｼﾞｮﾝ情報(&A)..."},
      {"M_P_Compare", "比較..."},
      {"M_P_CopyTo", "相手にコピー"},
      {"M_P_CopyFrom", "相手からコピー"},
      {"M_P_CopyTo2", "ごみ箱に移動後，相手にコピー"},
      {"M_P_CopyFrom2", "ごみ箱に移動後，相手からコピー"},
  };
  // The captions are UTF-8 literals and are decoded explicitly; the names are plain ASCII and
  // convert as they are.
  for (const auto& row : rows) QTest::newRow(row[0]) << row[0] << QString::fromUtf8(row[1]);
}

void MainLayoutTest::captionsAreExact() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  ProgramFixture program;
  QVERIFY(program.Start());
  // Looks among actions only, so a menu or widget that has the same name cannot stand in for the
  // command.
  const QAction* action = program.Main().findChild<QAction*>(name);
  QVERIFY2(action, qPrintable(name));
  // text() returns the caption with its ampersand and trailing dots, so both are part of the
  // comparison.
  QCOMPARE(action->text(), caption);
}

void MainLayoutTest::contextMenuHoldsItsItemsInOrder() {
  ProgramFixture program;
  QVERIFY(program.Start());
  QStringList names;
  for (QAction* a : program.Main().PopupMenu1->actions()) names << a->objectName();
  QCOMPARE(names, (QStringList{"M_P_Compare", "M_P_001", "M_P_CopyTo", "M_P_CopyFrom", "M_P_002",
                               "M_P_CopyTo2", "M_P_CopyFrom2"}));
  QVERIFY(program.Main().M_P_001->isSeparator());
  QVERIFY(program.Main().M_P_002->isSeparator());
  // As the program starts, before a file has been chosen, no command is greyed out. Opening the
  // menu on a file is what sets the commands by its mark.
  for (QAction* a : program.Main().PopupMenu1->actions()) QVERIFY(a->isEnabled());
  QVERIFY(!program.Main().PopupMenu1->isVisible());
}

void MainLayoutTest::toolButtonsFollowTheDesign_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("picture");
  QTest::addColumn<QString>("hint");
  QTest::addColumn<bool>("checkButton");
  // `check` is compared with the button's dynamic property "checkButton", not with QToolButton's
  // own checkable state. It is true for three of the upper pane's four buttons and for none of the
  // lower pane's.
  struct Row {
    const char* name;
    Picture picture;
    const char* hint;
    bool check;
  };
  // ToolButton1 and ToolButton6 are left out because they are separators; the test checks their
  // widths itself.
  const Row rows[] = {
      {"ToolButton2", Picture::ViewSmallIcons, "上段-小さいアイコン", true},
      {"ToolButton3", Picture::ViewLargeIcons, "上段-大きいアイコン", true},
      {"ToolButton4", Picture::ViewList, "上段-一覧", true},
      {"ToolButton5", Picture::ViewDetails, "上段-詳細", false},
      {"ToolButton7", Picture::ViewSmallIcons, "下段-小さいアイコン", false},
      {"ToolButton8", Picture::ViewLargeIcons, "下段-大きいアイコン", false},
      {"ToolButton9", Picture::ViewList, "下段-一覧", false},
      {"ToolButton10", Picture::ViewDetails, "下段-詳細", false},
  };
  // The picture goes into the table as an int, the form in which PictureOf returns it.
  for (const Row& r : rows)
    QTest::newRow(r.name) << r.name << int(r.picture) << QString::fromUtf8(r.hint) << r.check;
}

void MainLayoutTest::toolButtonsFollowTheDesign() {
  QFETCH(QString, name);
  QFETCH(int, picture);
  QFETCH(QString, hint);
  QFETCH(bool, checkButton);
  ProgramFixture program;
  QVERIFY(program.StartShown());
  auto* button = program.Main().findChild<QToolButton*>(name);
  QVERIFY(button);
  // Compares the number of the picture behind the icon, so no pixels are involved here.
  QCOMPARE(PictureOf(button->icon()), picture);
  QCOMPARE(button->toolTip(), hint);
  QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
  QVERIFY(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
  QCOMPARE(button->property("checkButton").toBool(), checkButton);
  // 23 × 0.8 = 18.4, rounded to 18.
  QCOMPARE(button->width(), 18);  // 23
  // The separators take their designed widths, in their places.
  const QList<QWidget*> order = {Child<QWidget>(&program.Main(), "ToolButton1"),
                                 Child<QWidget>(&program.Main(), "ToolButton2"),
                                 Child<QWidget>(&program.Main(), "ToolButton5"),
                                 Child<QWidget>(&program.Main(), "ToolButton6"),
                                 Child<QWidget>(&program.Main(), "ToolButton7"),
                                 Child<QWidget>(&program.Main(), "ToolButton10")};
  // Each x must be greater than the one before, so the buttons run from left to right with
  // ToolButton6 between the upper pane's group and the lower pane's.
  for (int i = 1; i < order.size(); ++i) QVERIFY(order[i - 1]->x() < order[i]->x());
  // 21 × 0.8 = 16.8 gives 17 for ToolButton1, and 28 × 0.8 = 22.4 gives 22 for order[3], which is
  // ToolButton6.
  QCOMPARE(order[0]->width(), 17);  // 21
  QCOMPARE(order[3]->width(), 22);  // 28
}

void MainLayoutTest::tabOrderRunsUpperTreeUpperListLowerListLowerTree() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  w.TreeView1->setFocus();
  // The focus arrives only once the window is active, so this waits for it; a Tab sent earlier
  // would go to no widget or to a wrong one.
  QTRY_VERIFY(w.TreeView1->hasFocus());
  QList<QWidget*> seen;
  for (int i = 0; i < 4; ++i) {
    // Recorded before the key is sent, so `seen` starts with the upper tree, and where the fourth
    // Tab leads is not checked.
    seen << w.ActiveControl();
    // The key goes to the widget that really has the focus. In a list that is the inner view,
    // while ActiveControl() names the list around it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  QCOMPARE(seen, (QList<QWidget*>{w.TreeView1, w.ListView1, w.ListView2, w.TreeView2}));
}

void MainLayoutTest::windowWithContent() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  TreeNodes& upper = w.TreeView1->Items();
  // Drives are the top level of the tree, hence the null parent.
  TTreeNode* c = NodeNamed(upper, nullptr, "C:");
  QVERIFY(c);
  // The drive is expanded before its folders are looked up, since the search below needs "Work" to
  // be in the tree by then.
  QVERIFY(upper.Expand(c));
  TTreeNode* work = NodeNamed(upper, c, "Work");
  QVERIFY(work);
  // Selecting the node is all that is done to open the folder; PanelFolder gives it with a
  // trailing backslash.
  upper.Select(work);
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Work\\"));
  TreeNodes& lower = w.TreeView2->Items();
  TTreeNode* e = NodeNamed(lower, nullptr, "E:");
  QVERIFY(lower.Expand(e));
  TTreeNode* share = NodeNamed(lower, e, "Share");
  QVERIFY(lower.Expand(share));
  // Goes two levels down, expanding each one on the way, so the lower pane shows a nested folder
  // while the upper one shows a folder directly under its drive.
  lower.Select(NodeNamed(lower, share, "Docs"));
  QCOMPARE(w.PanelText(1), QStringLiteral("E:\\Share\\Docs\\"));
  // Counts the entries of C:\Work in the fixture's platform, so it changes with the folders and
  // files set up there.
  QCOMPARE(w.ListView1->Items().Count(), std::size_t(3));
  SaveScreenshot(&w, QStringLiteral("main-small-icons"));
  // Each pane has its own view style, so one picture shows two of them: details above and large
  // icons below.
  w.M_V_Detail1->trigger();
  w.M_V_BigIcon2->trigger();
  SaveScreenshot(&w, QStringLiteral("main-details-large"));
  // Switches the upper pane alone; the lower one keeps its large icons in the last picture.
  w.M_V_List1->trigger();
  SaveScreenshot(&w, QStringLiteral("main-list"));
}

QTEST_MAIN(MainLayoutTest)
#include "test_main_layout.moc"
