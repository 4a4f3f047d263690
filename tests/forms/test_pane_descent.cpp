// SPDX-License-Identifier: GPL-3.0-or-later
// A double click on a folder entry of a list: the pane descends into the folder through its
// tree; a folder the tree cannot show is reported; other double clicks do nothing.
#include <QMenu>
#include <QTest>

#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

// Only direct children, in the order the node holds them. Tests that compare the whole list
// therefore check the order and that no entry is there twice.
QStringList ChildTexts(const TTreeNode* node) {
  QStringList texts;
  for (std::size_t i = 0; i < node->Count(); ++i)
    texts << QString::fromStdString(node->Item(i)->Text());
  return texts;
}

// Counts exact, case-sensitive matches over all searches recorded since the fixture was made, so a
// caller that wants the effect of one action has to compare the count before and after it.
std::size_t SearchesOf(const FakePlatform& platform, const std::string& pattern) {
  return static_cast<std::size_t>(
      std::count(platform.searches.begin(), platform.searches.end(), pattern));
}

// The point of an entry, or of empty space when `name` is empty.
QPoint PointOf(TListView* list, const std::string& name) {
  QAbstractItemView* view = list->CurrentView();
  // Four pixels in from the bottom right corner is free only while the entries do not fill the
  // view, so a test that needs empty space checks the point with indexAt first.
  if (name.empty()) return view->viewport()->rect().bottomRight() - QPoint(4, 4);
  return EntryCentre(view, RowNamed(list->Items(), name));
}

const char* const kLogicError = "内部論理エラー";

}  // namespace

// QtTest runs each test once per row of the `_data` slot of the same name. Every run builds its
// own ProgramFixture, so changes to the fake disk do not reach the next row.
class PaneDescentTest : public QObject {
  Q_OBJECT

 private slots:
  void descendsIntoTheFolder_data();
  void descendsIntoTheFolder();
  void folderTheTreeDoesNotShowIsReported_data();
  void folderTheTreeDoesNotShowIsReported();
  void doubleClicksThatDoNothing_data();
  void doubleClicksThatDoNothing();
};

// Both lists have expected values because marks depend on the pair of folders. In the first two
// rows each side holds a.txt, marked 4 above and 2 below; in the third the upper folder holds no
// a.txt, so the lower one gets 3.
void PaneDescentTest::descendsIntoTheFolder_data() {
  QTest::addColumn<QString>("upperFolder");
  QTest::addColumn<QString>("lowerFolder");
  QTest::addColumn<bool>("lower");
  QTest::addColumn<int>("style");
  QTest::addColumn<QString>("parentFolder");  // the folder double-clicked into, its parent
  QTest::addColumn<QStringList>("upperAfter");
  QTest::addColumn<QStringList>("lowerAfter");
  QTest::newRow("upper list, small icons")
      << "C:\\Work\\" << "E:\\Share\\Docs\\" << false << int(vsSmallIcon) << "C:\\Work\\"
      << QStringList{"a.txt:4", "b.txt:3"} << QStringList{"a.txt:2"};
  QTest::newRow("lower list, details")
      << "C:\\Work\\Docs\\" << "E:\\Share\\" << true << int(vsReport) << "E:\\Share\\"
      << QStringList{"a.txt:4", "b.txt:3"} << QStringList{"a.txt:2"};
  QTest::newRow("from a drive's root, large icons")
      << "C:\\" << "E:\\Share\\Docs\\" << false << int(vsIcon) << "C:\\"
      << QStringList{"Docs", "Src", "readme.txt:3"} << QStringList{"a.txt:3"};
}

void PaneDescentTest::descendsIntoTheFolder() {
  QFETCH(QString, upperFolder);
  QFETCH(QString, lowerFolder);
  QFETCH(bool, lower);
  QFETCH(int, style);
  QFETCH(QString, parentFolder);
  QFETCH(QStringList, upperAfter);
  QFETCH(QStringList, lowerAfter);
  ProgramFixture program;
  // The folders have to be stored before the start, as the window opens on them; the check of the
  // selected node's path below relies on it.
  StoreFolders(program.platform, upperFolder.toStdString(), lowerFolder.toStdString());
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  TListView* list = lower ? w.ListView2 : w.ListView1;
  TTreeView* tree = lower ? w.TreeView2 : w.TreeView1;
  const int panel = lower ? 1 : 0;
  (lower ? w.M_V_Detail2 : w.M_V_BigIcon1)->trigger();
  // The line above has set details below or large icons above, so only small icons need a second
  // step. A row asking for details above or large icons below would fail the next check.
  if (style == vsSmallIcon) (lower ? w.M_V_SmallIcon2 : w.M_V_SmallIcon1)->trigger();
  QCOMPARE(int(list->ViewStyle()), style);

  const std::string parent = parentFolder.toStdString();
  const std::string child = parent == "C:\\" ? "Work" : "Docs";
  TTreeNode* parentNode = tree->Items().Selected();
  QVERIFY(parentNode);
  QCOMPARE(w.GetNodePath(parentNode), parent);
  // A subfolder made since the tree was read shows up, as the parent is read again.
  program.platform.AddFolder(parent + "Fresh");
  // Counted after the start, so that reads made while the window opened are left out of the
  // comparison.
  const std::size_t parentReadsBefore = SearchesOf(program.platform, parent + "*.*");

  MouseDoubleClick(list->CurrentView()->viewport(), Qt::LeftButton, PointOf(list, child));

  QCOMPARE(program.messageBoxes.shown.size(), std::size_t(0));
  QCOMPARE(w.PanelFolder(panel), parent + child + "\\");
  TTreeNode* selected = tree->Items().Selected();
  QVERIFY(selected);
  QCOMPARE(selected->Text(), child);
  // Compares pointers: reading the parent again replaces what is under it, while the parent's own
  // node stays the same object.
  QCOMPARE(selected->Parent(), parentNode);
  QVERIFY(parentNode->Expanded());
  QVERIFY(ChildTexts(parentNode).contains(QStringLiteral("Fresh")));
  // The parent is read once: while the tree opens it to show the child, the guard keeps the
  // children just read.
  QCOMPARE(SearchesOf(program.platform, parent + "*.*"), parentReadsBefore + 1);
  const QModelIndex shown = tree->NodeModel()->IndexOf(selected);
  QCOMPARE(tree->currentIndex(), shown);
  // A node shown at the top level has an invalid parent index and nothing above it to be open, so
  // that case passes too.
  QVERIFY(tree->isExpanded(shown.parent()) || !shown.parent().isValid());

  QCOMPARE(NamesAndMarks(w.ListView1->Items()), upperAfter);
  QCOMPARE(NamesAndMarks(w.ListView2->Items()), lowerAfter);
  QCOMPARE(int(list->ViewStyle()), style);
  QVERIFY(w.isEnabled());
  // QTRY_COMPARE keeps processing events while it waits, as the focus may reach the list only
  // after the click has been handled.
  QTRY_COMPARE(w.ActiveControl(), list);
  QVERIFY(!w.PopupMenu1->isVisible());
}

// In each row the list still offers an entry that the tree, once read again, does not hold under
// that exact name. The "renamed" row shows that the match respects case: "SRC" is not taken for
// "Src".
void PaneDescentTest::folderTheTreeDoesNotShowIsReported_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QStringList>("childrenAfter");
  QTest::newRow("system folder") << "system" << "Sys" << QStringList{"Docs", "Fresh", "Src"};
  QTest::newRow("deleted since the list was read")
      << "deleted" << "Src" << QStringList{"Docs", "Fresh"};
  QTest::newRow("renamed since, in case only")
      << "renamed" << "Src" << QStringList{"Docs", "Fresh", "SRC"};
}

void PaneDescentTest::folderTheTreeDoesNotShowIsReported() {
  QFETCH(QString, how);
  QFETCH(QString, entry);
  QFETCH(QStringList, childrenAfter);
  ProgramFixture program;
  // Added before the start so that the list has the entry to click.
  program.platform.AddFolder("C:\\Work\\Sys", faDirectory | faSysFile);
  StoreFolders(program.platform, "C:\\Work\\", "E:\\Share\\Docs\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  TreeNodes& nodes = w.TreeView1->Items();
  TTreeNode* work = nodes.Selected();
  QVERIFY(work);
  // Without this the later checks that the node is closed could pass on a node that was never
  // open.
  QVERIFY(nodes.Expand(work));  // the user opened it

  program.platform.AddFolder("C:\\Work\\Fresh");
  if (how != QLatin1String("system")) QVERIFY(program.platform.Remove("C:\\Work\\Src"));
  if (how == QLatin1String("renamed")) program.platform.AddFolder("C:\\Work\\SRC");
  // Taken after the disk was changed: the lists have not been read again, so Src is still there to
  // be clicked.
  const QStringList upperBefore = NamesAndMarks(w.ListView1->Items());
  const QStringList lowerBefore = NamesAndMarks(w.ListView2->Items());

  MouseDoubleClick(w.ListView1->CurrentView()->viewport(), Qt::LeftButton,
              PointOf(w.ListView1, entry.toStdString()));

  // Comparing the whole vector also proves that the message came up once only.
  QCOMPARE(program.messageBoxes.shown,
           (std::vector<FakeMessageBox::Shown>{{kLogicError, MB_OK}}));
  QCOMPARE(nodes.Selected(), work);
  QVERIFY(!work->Expanded());
  QVERIFY(!w.TreeView1->isExpanded(w.TreeView1->NodeModel()->IndexOf(work)));
  // "Fresh" among the children shows that the folder was read again before the failure was
  // reported.
  QCOMPARE(ChildTexts(work), childrenAfter);
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Work\\"));
  QCOMPARE(NamesAndMarks(w.ListView1->Items()), upperBefore);
  QCOMPARE(NamesAndMarks(w.ListView2->Items()), lowerBefore);
  QCOMPARE(w.ListView1->Items().Selected(), RowNamed(w.ListView1->Items(), entry.toStdString()));
  QVERIFY(w.isEnabled());
}

// Of the values in `what`, the test acts on "no node" alone; the others merely label their rows.
void PaneDescentTest::doubleClicksThatDoNothing_data() {
  QTest::addColumn<QString>("what");
  QTest::addColumn<int>("button");
  QTest::addColumn<QString>("entry");  // "" for empty space
  QTest::newRow("file") << "file" << int(Qt::LeftButton) << "readme.txt";
  QTest::newRow("empty space") << "empty" << int(Qt::LeftButton) << "";
  QTest::newRow("folder, right button") << "right" << int(Qt::RightButton) << "Docs";
  QTest::newRow("folder of a pane whose tree selects nothing")
      << "no node" << int(Qt::LeftButton) << "Docs";
}

void PaneDescentTest::doubleClicksThatDoNothing() {
  QFETCH(QString, what);
  QFETCH(int, button);
  QFETCH(QString, entry);
  ProgramFixture program;
  StoreFolders(program.platform, "C:\\Work\\", "E:\\Share\\Docs\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  TreeNodes& nodes = w.TreeView1->Items();
  if (what == QLatin1String("no node")) {
    // The folder was renamed and its drive read again: the tree lost the pane's folder, the
    // list still shows what it held.
    QVERIFY(program.platform.Remove("C:\\Work"));
    program.platform.AddFolder("C:\\Job\\Docs");
    TTreeNode* c = NodeNamed(nodes, nullptr, "C:");
    nodes.Collapse(c);
    QVERIFY(nodes.Expand(c));
    // The row is about a pane without a selected node, so this has to hold before the click.
    QVERIFY(!nodes.Selected());
    QVERIFY(RowNamed(w.ListView1->Items(), "Docs") >= 0);
  }
  TTreeNode* selectedBefore = nodes.Selected();
  // The total over all patterns: an unchanged count means that the double click read no folder at
  // all.
  const std::size_t searchesBefore = program.platform.SearchCount();
  const QStringList upperBefore = NamesAndMarks(w.ListView1->Items());
  const QStringList lowerBefore = NamesAndMarks(w.ListView2->Items());

  QAbstractItemView* view = w.ListView1->CurrentView();
  const QPoint at = PointOf(w.ListView1, entry.toStdString());
  if (entry.isEmpty()) QVERIFY(!view->indexAt(at).isValid());
  MouseDoubleClick(view->viewport(), Qt::MouseButton(button), at);

  QCOMPARE(program.messageBoxes.shown.size(), std::size_t(0));
  QCOMPARE(program.platform.SearchCount(), searchesBefore);
  QCOMPARE(nodes.Selected(), selectedBefore);
  // Holds in the "no node" row too, where C:\Work is gone from the disk: the pane keeps its
  // folder.
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Work\\"));
  QCOMPARE(NamesAndMarks(w.ListView1->Items()), upperBefore);
  QCOMPARE(NamesAndMarks(w.ListView2->Items()), lowerBefore);
  QVERIFY(!w.PopupMenu1->isVisible());
  QVERIFY(w.isEnabled());
}

QTEST_MAIN(PaneDescentTest)
#include "test_pane_descent.moc"
