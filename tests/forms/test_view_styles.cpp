// SPDX-License-Identifier: GPL-3.0-or-later
// The view-style commands of both panes, from the View menu and from the tool bar, clicked or
// pressed by a screen reader.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QHeaderView>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "widgets/Design.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

struct Pane {
  TListView* list;
  QList<QAction*> items;
  QList<QToolButton*> buttons;
};

Pane UpperPane(TfrmMain& w) {
  return {w.ListView1,
          {w.M_V_SmallIcon1, w.M_V_BigIcon1, w.M_V_List1, w.M_V_Detail1},
          {w.ToolButton2, w.ToolButton3, w.ToolButton4, w.ToolButton5}};
}

Pane LowerPane(TfrmMain& w) {
  return {w.ListView2,
          {w.M_V_SmallIcon2, w.M_V_BigIcon2, w.M_V_List2, w.M_V_Detail2},
          {w.ToolButton7, w.ToolButton8, w.ToolButton9, w.ToolButton10}};
}

// The rows of the pane's table: style, then the checked item and the down button by position.
const TViewStyle kRowStyles[] = {vsSmallIcon, vsIcon, vsList, vsReport};

void VerifyPaneShows(const Pane& pane, int row) {
  QCOMPARE(pane.list->ViewStyle(), kRowStyles[row]);
  QCOMPARE(pane.list->currentWidget(), pane.list->View(kRowStyles[row]));
  for (int i = 0; i < 4; ++i) {
    QCOMPARE(pane.items[i]->isChecked(), i == row);
    QCOMPARE(pane.buttons[i]->isChecked(), i == row);
  }
}

void FillList(ListItems& items, int count) {
  std::vector<TListItem> entries;
  for (int i = 0; i < count; ++i) {
    TListItem item;
    item.Caption = "file" + std::to_string(i) + ".txt";
    item.SubItem0 = "1KB";
    item.SubItem1 = "2024/01/01 00:00:00";
    item.Data = static_cast<std::int8_t>(ekFile);
    item.ImageIndex = static_cast<std::int8_t>(cmNoNamesake);
    entries.push_back(item);
  }
  items.Assign(std::move(entries));
}

}  // namespace

class ViewStylesTest : public QObject {
  Q_OBJECT

 private slots:
  void startsWithSmallIconsInBothPanes();
  void senderSetsItsRow_data();
  void senderSetsItsRow();
  void detailsShowThreeColumns();
  void clickingThePressedCheckButtonKeepsIt();
  void switchingKeepsEntriesAndSelection();
  void detailsLaidOutOnlyWhileShown();
};

void ViewStylesTest::startsWithSmallIconsInBothPanes() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  VerifyPaneShows(UpperPane(program.Main()), 0);
  VerifyPaneShows(LowerPane(program.Main()), 0);
}

void ViewStylesTest::senderSetsItsRow_data() {
  QTest::addColumn<bool>("upper");
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("way");  // menu, button, or the button's toggle action
  const char* styles[] = {"small icons", "large icons", "list", "details"};
  for (bool upper : {true, false})
    for (int row = 0; row < 4; ++row)
      for (const char* way : {"menu", "button", "toggle action"})
        QTest::addRow("%s %s by %s", upper ? "upper" : "lower", styles[row], way)
            << upper << row << QString::fromLatin1(way);
}

void ViewStylesTest::senderSetsItsRow() {
  QFETCH(bool, upper);
  QFETCH(int, row);
  QFETCH(QString, way);
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  const Pane pane = upper ? UpperPane(w) : LowerPane(w);
  const Pane other = upper ? LowerPane(w) : UpperPane(w);
  // Start from another row than the one asked for, so every row is a change.
  const int start = row == 2 ? 3 : 2;
  pane.items[start]->trigger();
  VerifyPaneShows(pane, start);

  if (way == QLatin1String("button")) {
    QTest::mouseClick(pane.buttons[row], Qt::LeftButton);
  } else if (way == QLatin1String("toggle action")) {
    // As a screen reader presses a toggle button.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(pane.buttons[row]);
    QVERIFY(access && access->actionInterface());
    QVERIFY(access->state().checkable);
    QVERIFY(access->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    access->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(access->state().checked);
  } else {
    pane.items[row]->trigger();
  }
  VerifyPaneShows(pane, row);
  VerifyPaneShows(other, 0);  // the other pane is untouched
}

void ViewStylesTest::detailsShowThreeColumns() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  w.M_V_Detail1->trigger();
  QTreeView* report = w.ListView1->ReportView();
  QVERIFY(report->isVisible());
  QHeaderView* header = report->header();
  QVERIFY(!header->isHidden());
  QCOMPARE(header->count(), 3);
  const QAbstractItemModel* model = report->model();
  const QStringList titles{"名前", "サイズ", "更新日時"};
  const int widths[] = {Scaled(150), Scaled(100), Scaled(170)};
  for (int c = 0; c < 3; ++c) {
    QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
    QCOMPARE(header->sectionSize(c), widths[c]);
  }
  QCOMPARE(widths[0], 120);
  const auto alignment = [&](int c) {
    return model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() &
           Qt::AlignHorizontal_Mask;
  };
  QCOMPARE(alignment(0), Qt::AlignLeft);
  QCOMPARE(alignment(1), Qt::AlignRight);
  QCOMPARE(alignment(2), Qt::AlignLeft);
  // The lower list is not in the details view.
  QCOMPARE(w.ListView2->ViewStyle(), vsSmallIcon);
  QVERIFY(!w.ListView2->ReportView()->isVisible());
}

void ViewStylesTest::clickingThePressedCheckButtonKeepsIt() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QVERIFY(w.ToolButton2->isChecked());
  QTest::mouseClick(w.ToolButton2, Qt::LeftButton);
  VerifyPaneShows(UpperPane(w), 0);
  QTest::mouseClick(w.ToolButton7, Qt::LeftButton);  // a plain button, already down
  VerifyPaneShows(LowerPane(w), 0);
}

void ViewStylesTest::switchingKeepsEntriesAndSelection() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  FillList(w.ListView1->Items(), 50);
  w.ListView1->Items().SetSelected(7);
  for (QAction* item : UpperPane(w).items) {
    item->trigger();
    QAbstractItemView* view = w.ListView1->CurrentView();
    QCOMPARE(view->model()->rowCount(), 50);
    QCOMPARE(w.ListView1->Items().Selected(), 7);
    QVERIFY(view->selectionModel()->isSelected(view->model()->index(7, 0)));
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
  }
}

// A list changed while the details view is hidden: the view lays out no rows meanwhile (a large
// list would hold a record of each for nothing), and shows them all as soon as it is shown.
void ViewStylesTest::detailsLaidOutOnlyWhileShown() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QTreeView* report = w.ListView1->ReportView();
  QCOMPARE(w.ListView1->ViewStyle(), vsSmallIcon);
  FillList(w.ListView1->Items(), 400);
  QCoreApplication::processEvents();
  QVERIFY(!report->isVisible());
  QCOMPARE(report->verticalScrollBar()->maximum(), 0);
  w.ListView1->Items().SetSelected(300);

  w.M_V_Detail1->trigger();
  QVERIFY(report->isVisible());
  QTRY_VERIFY(report->verticalScrollBar()->maximum() > 0);
  QVERIFY(report->header()->geometry().height() > 0);
  const QModelIndex selected = report->model()->index(300, 0);
  QTRY_VERIFY(report->viewport()->rect().intersects(report->visualRect(selected)));
  QCOMPARE(report->indexAt(report->visualRect(selected).center()).row(), 300);

  // Back to small icons, the list filled anew with fewer entries, and the details once more.
  w.M_V_SmallIcon1->trigger();
  FillList(w.ListView1->Items(), 3);
  QCoreApplication::processEvents();
  w.M_V_Detail1->trigger();
  QTRY_COMPARE(report->verticalScrollBar()->maximum(), 0);
  for (int row = 0; row < 3; ++row) {
    const QRect rect = report->visualRect(report->model()->index(row, 0));
    QVERIFY(report->viewport()->rect().contains(rect.center()));
    QCOMPARE(report->indexAt(rect.center()).row(), row);
  }
}

QTEST_MAIN(ViewStylesTest)
#include "test_view_styles.moc"
