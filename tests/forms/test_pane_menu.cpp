// SPDX-License-Identifier: GPL-3.0-or-later
// The file menu of the lists: which commands a right click on a file enables, where the menu
// opens, the presses that open no menu, and the list a command then acts on.
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include "forms/MainFrmPane.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {


}  // namespace

class PaneMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void menuPointSums_data();
  void menuPointSums();
  void rightClickEnablesByTheMark_data();
  void rightClickEnablesByTheMark();
  void menuOpensAboveAndLeftOfThePointer_data();
  void menuOpensAboveAndLeftOfThePointer();
  void pressesThatOpenNoMenu_data();
  void pressesThatOpenNoMenu();
  void menuNeverOpensByItself();
  void lowerListActsAfterARightClickThere();
};

void PaneMenuTest::menuPointSums_data() {
  QTest::addColumn<bool>("lower");
  QTest::addColumn<QPoint>("window");
  QTest::addColumn<QPoint>("list");
  QTest::addColumn<QPoint>("pointer");
  QTest::addColumn<int>("panelTop");
  QTest::addColumn<int>("toolBar");
  QTest::addColumn<QPoint>("point");
  QTest::newRow("upper: panel and tool bar play no part")
      << false << QPoint(100, 50) << QPoint(141, 1) << QPoint(30, 40) << 250 << 28
      << QPoint(271, 91);
  QTest::newRow("lower: the panel's top added, the tool bar's height taken off")
      << true << QPoint(100, 50) << QPoint(141, 1) << QPoint(30, 40) << 250 << 28
      << QPoint(271, 313);
  QTest::newRow("lower, tool bar hidden: its height still taken off")
      << true << QPoint(100, 50) << QPoint(141, 1) << QPoint(30, 40) << 222 << 28
      << QPoint(271, 285);
  QTest::newRow("window partly off the screen")
      << true << QPoint(-20, -5) << QPoint(1, 1) << QPoint(0, 0) << 10 << 28 << QPoint(-19, -22);
}

void PaneMenuTest::menuPointSums() {
  QFETCH(bool, lower);
  QFETCH(QPoint, window);
  QFETCH(QPoint, list);
  QFETCH(QPoint, pointer);
  QFETCH(int, panelTop);
  QFETCH(int, toolBar);
  QFETCH(QPoint, point);
  QCOMPARE(PopupMenuPoint(PopupSums{window, list, pointer, panelTop, toolBar}, lower), point);
}

void PaneMenuTest::rightClickEnablesByTheMark_data() {
  QTest::addColumn<bool>("lower");
  QTest::addColumn<QString>("name");
  QTest::addColumn<int>("mark");
  QTest::addColumn<Enabled>("enabled");
  QTest::newRow("no namesake") << false << "alone.txt" << int(cmNoNamesake) << kOnlyCopyTo;
  QTest::newRow("same time") << false << "same.txt" << int(cmSame) << kAll;
  QTest::newRow("newer") << false << "newer.txt" << int(cmNewer) << kAll;
  QTest::newRow("older") << false << "older.txt" << int(cmOlder) << kAll;
  QTest::newRow("lower list, older") << true << "newer.txt" << int(cmOlder) << kAll;
}

// Each right click sets every command anew: the first click is always on a file without a
// namesake, so a row that enables all shows that the earlier state does not stick.
void PaneMenuTest::rightClickEnablesByTheMark() {
  QFETCH(bool, lower);
  QFETCH(QString, name);
  QFETCH(int, mark);
  QFETCH(Enabled, enabled);
  Panes p;
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  QCOMPARE(EnabledCommands(w), kAll);  // as the window was built

  RightClickEntry(w.ListView1, "alone.txt");
  QVERIFY(w.PopupMenu1->isVisible());
  QCOMPARE(EnabledCommands(w), kOnlyCopyTo);
  w.PopupMenu1->hide();

  TListView* list = lower ? w.ListView2 : w.ListView1;
  const std::string file = name.toStdString();
  QCOMPARE(EntryNamed(list->Items(), file)->ImageIndex, mark);
  RightClickEntry(list, file);
  QVERIFY(w.PopupMenu1->isVisible());
  QCOMPARE(EnabledCommands(w), enabled);
  QVERIFY(w.M_P_001->isEnabled());
  QVERIFY(w.M_P_002->isEnabled());
  QCOMPARE(list->Items().Selected(), RowNamed(list->Items(), file));
  QCOMPARE(w.ActiveControl(), list);
  SaveScreenshot(&w, QStringLiteral("file-menu-") + name);
}

void PaneMenuTest::menuOpensAboveAndLeftOfThePointer_data() {
  QTest::addColumn<bool>("lower");
  QTest::addColumn<bool>("toolBarShown");
  QTest::newRow("upper list") << false << true;
  QTest::newRow("upper list, tool bar hidden") << false << false;
  QTest::newRow("lower list") << true << true;
  QTest::newRow("lower list, tool bar hidden") << true << false;
}

// The menu's corner lies above and left of the pointer by the distance from the window's outer
// corner to the panes' area (frame, caption bar, menu bar and a shown tool bar); for the lower
// list with the tool bar hidden, by the tool bar's height more.
void PaneMenuTest::menuOpensAboveAndLeftOfThePointer() {
  QFETCH(bool, lower);
  QFETCH(bool, toolBarShown);
  Panes p;
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  w.move(40, 30);
  QTRY_COMPARE(w.frameGeometry().topLeft(), QPoint(40, 30));
  if (!toolBarShown) w.M_V_ToolBar->trigger();
  QTRY_COMPARE(w.ToolBar1->isVisible(), toolBarShown);

  TListView* list = lower ? w.ListView2 : w.ListView1;
  QAbstractItemView* view = list->CurrentView();
  const QPoint at = EntryCentre(view, RowNamed(list->Items(), "newer.txt"));
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
  QVERIFY(w.PopupMenu1->isVisible());

  const QPoint pointer = view->viewport()->mapToGlobal(at);
  QPoint leftOut = w.centralWidget()->mapToGlobal(QPoint(0, 0)) - w.frameGeometry().topLeft();
  if (lower && !toolBarShown) leftOut.ry() += w.ToolBar1->height();
  QCOMPARE(pointer - w.PopupMenu1->pos(), leftOut);
  QVERIFY(leftOut.y() > 0);
}

void PaneMenuTest::pressesThatOpenNoMenu_data() {
  QTest::addColumn<bool>("lower");
  QTest::addColumn<int>("button");
  QTest::addColumn<QString>("target");  // an entry's name, or "" for empty space
  QTest::addColumn<int>("selectedAfter");  // row, -1 for none
  QTest::newRow("right button on a folder") << false << int(Qt::RightButton) << "Sub" << 0;
  QTest::newRow("right button on empty space") << false << int(Qt::RightButton) << "" << -1;
  QTest::newRow("lower list, right button on empty space")
      << true << int(Qt::RightButton) << "" << -1;
  QTest::newRow("left button on a file") << false << int(Qt::LeftButton) << "same.txt" << 4;
  QTest::newRow("middle button on a file") << false << int(Qt::MiddleButton) << "same.txt" << 4;
  QTest::newRow("lower list, left button on a file")
      << true << int(Qt::LeftButton) << "older.txt" << 1;
}

// After a right click on a file without a namesake, none of these presses shows the menu or
// changes what the commands' enabling was.
void PaneMenuTest::pressesThatOpenNoMenu() {
  QFETCH(bool, lower);
  QFETCH(int, button);
  QFETCH(QString, target);
  QFETCH(int, selectedAfter);
  Panes p;
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  RightClickEntry(w.ListView1, "alone.txt");
  w.PopupMenu1->hide();

  TListView* list = lower ? w.ListView2 : w.ListView1;
  list->Items().SetSelected(0);
  QAbstractItemView* view = list->CurrentView();
  QPoint at;
  if (target.isEmpty()) {
    at = view->viewport()->rect().bottomRight() - QPoint(4, 4);
    QVERIFY(!view->indexAt(at).isValid());
  } else {
    at = EntryCentre(view, RowNamed(list->Items(), target.toStdString()));
  }
  QTest::mouseClick(view->viewport(), Qt::MouseButton(button), {}, at);
  QVERIFY(!w.PopupMenu1->isVisible());
  QCOMPARE(EnabledCommands(w), kOnlyCopyTo);
  QCOMPARE(list->Items().Selected(), selectedAfter);
  QCOMPARE(w.ActiveControl(), list);
}

void PaneMenuTest::menuNeverOpensByItself() {
  Panes p;
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  // A context-menu request (the menu key, or a click the desktop reports as one) shows nothing.
  for (TListView* list : {w.ListView1, w.ListView2}) {
    list->Items().SetSelected(RowNamed(list->Items(), "same.txt"));
    QAbstractItemView* view = list->CurrentView();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              view->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view->viewport(), &request);
    QVERIFY(!w.PopupMenu1->isVisible());
  }
  // A right click in a view style other than the start-up one opens it as well.
  w.M_V_Detail2->trigger();
  RightClickEntry(w.ListView2, "same.txt");
  QVERIFY(w.PopupMenu1->isVisible());
}

void PaneMenuTest::lowerListActsAfterARightClickThere() {
  Panes p;
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  RightClickEntry(w.ListView1, "alone.txt");
  w.PopupMenu1->hide();
  QCOMPARE(w.ActiveControl(), w.ListView1);

  RightClickEntry(w.ListView2, "older.txt");
  QCOMPARE(w.ActiveControl(), w.ListView2);
  ChooseMenuItem(w.PopupMenu1, w.M_P_CopyTo);
  QVERIFY(!w.PopupMenu1->isVisible());
  // The lower file is the newer one: copied up without a question.
  QCOMPARE(p.program.messageBoxes.shown.size(), std::size_t(0));
  QCOMPARE(p.program.platform.copies,
           (std::vector<FakePlatform::CopyRecord>{{"C:\\Low\\older.txt", "C:\\Up\\older.txt"}}));
  QCOMPARE(EntryNamed(w.ListView1->Items(), "older.txt")->ImageIndex, int(cmSame));
  QCOMPARE(EntryNamed(w.ListView2->Items(), "older.txt")->ImageIndex, int(cmSame));
}

QTEST_MAIN(PaneMenuTest)
#include "test_pane_menu.moc"
