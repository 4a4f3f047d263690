// SPDX-License-Identifier: GPL-3.0-or-later
// A folder tree's view over its nodes: every opening by the user runs the expanding handler
// exactly once, a refusal keeps the node closed, and what the program opens and selects shows
// without running the handler again.
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include "widgets/Design.h"
#include "widgets/Pictures.h"
#include "widgets/TreeNodesModel.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

// C: { A { A1 { Deep } } B }  and  D: { Probe }
struct TreeFixture {
  // The model is attached to the view and both handlers are set before the first node is added, so
  // the view sees the tree grow node by node. The translation function returns its text unchanged,
  // which lets the tests compare names literally.
  TreeFixture() : nodes([](const std::string& text) { return text; }) {
    model = new TreeNodesModel(platform, nodes, images, &view);
    view.SetNodeModel(model);
    // The call is counted and the name recorded before behaviour decides, so a refused opening
    // counts too. With no behaviour set, the answer is true and every opening is allowed.
    nodes.SetOnExpanding([this](TTreeNode* node) {
      ++hookCalls;
      opened.push_back(node->Text());
      return behaviour ? behaviour(node) : true;
    });
    nodes.SetOnChange([this](TTreeNode* node) { changes.push_back(node); });
    c = nodes.AddChild(nullptr, "C:");
    a = nodes.AddChild(c, "A");
    a1 = nodes.AddChild(a, "A1");
    deep = nodes.AddChild(a1, "Deep");
    b = nodes.AddChild(c, "B");
    d = nodes.AddChild(nullptr, "D:");
    nodes.AddChild(d, "Probe");
    // Image 0 is the plain picture and 1 the one shown while the node is selected. The two drives
    // and Probe get none, so their names start without a picture.
    for (TTreeNode* n : {a, a1, deep, b}) nodes.SetImageIndexes(n, 0, 1);
    view.resize(300, 400);
  }
  // Returns false when either wait times out, so the tests call it inside QVERIFY. Clicks aimed
  // through visualRect need the window laid out first.
  bool Show() {
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return false;
    view.activateWindow();
    return QTest::qWaitForWindowActive(&view);
  }
  QModelIndex Index(TTreeNode* node) const { return model->IndexOf(node); }
  // visualRect starts right of the node's indentation, and the button sits in the indentation step
  // just before it. With a step of 20 and an item starting at x = 40, the click lands at x = 30,
  // the middle of the button's step.
  QPoint ButtonOf(TTreeNode* node) {
    const QRect item = view.visualRect(Index(node));
    return QPoint(item.x() - view.indentation() / 2, item.center().y());
  }

  FakePlatform platform;
  TreeNodes nodes;
  QtTreeImageList images;
  // Declared after nodes and images, so it is destroyed before them and never outlives what it
  // displays.
  TTreeView view;
  TreeNodesModel* model = nullptr;
  // These pointers have no value until the constructor body assigns them. A test that deletes a
  // node's children must not use the pointers to those children afterwards.
  TTreeNode *c, *a, *a1, *deep, *b, *d;
  int hookCalls = 0;
  std::vector<std::string> opened;
  std::vector<TTreeNode*> changes;
  // A test may set this at any time, even between two openings, because the expanding handler
  // looks at it on each call.
  std::function<bool(TTreeNode*)> behaviour;
};

enum Way { Button, DoubleClick, KeyRight, KeyPlus, KeyAsterisk };

// Opens the node through real input events, never through the nodes' own calls. The node must
// already be laid out in the view, since the click positions come from its visualRect.
void OpenByUser(TreeFixture& f, TTreeNode* node, Way way) {
  QWidget* port = f.view.viewport();
  const QRect item = f.view.visualRect(f.Index(node));
  switch (way) {
    case Button:
      QTest::mouseClick(port, Qt::LeftButton, {}, f.ButtonOf(node));
      break;
    case DoubleClick:
      QTest::mouseClick(port, Qt::LeftButton, {}, item.center());
      QTest::mouseDClick(port, Qt::LeftButton, {}, item.center());
      break;
    case KeyRight:
    case KeyPlus:
    case KeyAsterisk:
      // The keys act on the view's current node, so it is made current first. That also selects
      // it, which the mouse click on the button does not rely on.
      f.view.setCurrentIndex(f.Index(node));
      QTest::keyClick(&f.view, way == KeyRight ? Qt::Key_Right
                               : way == KeyPlus ? Qt::Key_Plus
                                                : Qt::Key_Asterisk);
      break;
  }
}

// Where a node's picture and name begin and end, in the viewport's coordinates: the view's
// place for the node (right of its indentation), the picture if it has one and the name as the
// font draws it.
QPair<int, int> NameSpan(const QTreeView& view, const QModelIndex& index) {
  const QRect place = view.visualRect(index);
  const bool picture = !index.data(Qt::DecorationRole).value<QIcon>().isNull();
  const int width = (picture ? view.iconSize().width() : 0) +
                    view.fontMetrics().horizontalAdvance(index.data().toString());
  // The end is computed from the picture and the text, because the view's cell can be wider than
  // the name. A cell starting at 40 with a 16 wide picture and a 50 wide text gives 40 and 106.
  // Once the view is scrolled to the right, the start can be negative.
  return {place.left(), place.left() + width};
}

// The nodes the view shows now (every node whose ancestors are open).
QModelIndexList ShownNodes(const QTreeView& view) {
  QModelIndexList shown;
  // indexBelow walks the open rows from top to bottom, including those scrolled out of sight, and
  // returns an invalid index after the last one. An empty tree yields an empty list, as its first
  // index is already invalid.
  for (QModelIndex i = view.model()->index(0, 0); i.isValid(); i = view.indexBelow(i))
    shown << i;
  return shown;
}

// The column reaches the end of every shown name, and the scroll bar reaches the column's end;
// returns the end of the widest name (in the column's coordinates).
int VerifyColumnFits(const QTreeView& view) {
  // NameSpan answers in viewport coordinates, so the scroll position is added to get column
  // coordinates: a name ending at 110 while scrolled by 30 ends at 140 in the column.
  const int offset = view.horizontalScrollBar()->value();
  int widest = 0;
  for (const QModelIndex& index : ShownNodes(view)) {
    widest = std::max(widest, NameSpan(view, index).second + offset);
  }
  const int column = view.header()->sectionSize(0);
  if (column < widest) qWarning() << "column" << column << "widest name ends at" << widest;
  // The furthest column position that scrolling can bring to the right edge: a maximum of 60 with
  // a viewport 130 wide reaches 190.
  const int reach = view.horizontalScrollBar()->maximum() + view.viewport()->width();
  if (reach < widest) qWarning() << "scrolling reaches" << reach << "name ends at" << widest;
  // A failure gives -1, which is below any real width, so a caller's check for more than 0 fails;
  // the warnings above tell which of the two limits was missed.
  return column >= widest && reach >= widest ? widest : -1;
}

}  // namespace

// QTest runs each private slot as a test and takes the rows for a test from the slot of the same
// name ending in _data. Every test builds its own fixture, so no tree, count or selection carries
// over to the next.
class TreeModelTest : public QObject {
  Q_OBJECT

 private slots:
  void modelFollowsTheNodes();
  void expandButtonExactlyWhileTheNodeHasAChild();
  void userOpeningRunsTheHandlerOnce_data();
  void userOpeningRunsTheHandlerOnce();
  void refusalKeepsTheNodeClosed_data();
  void refusalKeepsTheNodeClosed();
  void handlerMayReplaceTheChildren_data();
  void handlerMayReplaceTheChildren();
  void handlerThatEmptiesTheNodeTakesItsButton();
  void programmaticSelectShowsTheOpenedAncestors();
  void programmaticOpenAndCloseShow();
  void userClosingClosesTheNode();
  void closingAboveTheSelectionSelectsTheClosedNode();
  void userSelectionSelectsTheNode();
  void selectedNodeShowsItsSelectedPicture();
  void sortingKeepsOpenNodesAndSelection();
  void openingADriveReadsItOnce();
  void columnIsAsWideAsTheWidestShownName();
  void selectingANodeScrollsItsNameIntoView();
  void restoredDeepFolderShowsItsName();
};

void TreeModelTest::modelFollowsTheNodes() {
  TreeFixture f;
  QCOMPARE(f.model->rowCount(), 2);
  const QModelIndex c = f.model->index(0, 0);
  QCOMPARE(c.data().toString(), QStringLiteral("C:"));
  QCOMPARE(f.model->rowCount(c), 2);
  QCOMPARE(f.model->index(1, 0, c).data().toString(), QStringLiteral("B"));
  QCOMPARE(f.model->parent(f.Index(f.deep)), f.Index(f.a1));
  QCOMPARE(TreeNodesModel::NodeOf(f.Index(f.deep)), f.deep);
  // There are two drives and a single column, so row 2 and column 1 are the first positions out of
  // range.
  QVERIFY(!f.model->index(2, 0).isValid());
  QVERIFY(!f.model->index(0, 1).isValid());
}

void TreeModelTest::expandButtonExactlyWhileTheNodeHasAChild() {
  TreeFixture f;
  QVERIFY(f.Show());
  QVERIFY(f.model->hasChildren(f.Index(f.c)));
  QVERIFY(!f.model->hasChildren(f.Index(f.b)));
  // B starts as a leaf. The answer must change right after the add and right after the delete,
  // with no event processing between.
  TTreeNode* probe = f.nodes.AddChild(f.b, "probe");
  QVERIFY(f.model->hasChildren(f.Index(f.b)));
  Q_UNUSED(probe);
  f.nodes.DeleteChildren(f.b);
  QVERIFY(!f.model->hasChildren(f.Index(f.b)));
}

void TreeModelTest::userOpeningRunsTheHandlerOnce_data() {
  // The column is an int because QFETCH must name the same type as the column; the tests cast it
  // back to Way. Two other tests reuse these rows.
  QTest::addColumn<int>("way");
  QTest::newRow("expand button") << int(Button);
  QTest::newRow("double click") << int(DoubleClick);
  QTest::newRow("right key") << int(KeyRight);
  QTest::newRow("plus key") << int(KeyPlus);
  // A stock QTreeView opens the whole subtree on this key. Here it has to open just the one node,
  // which the check on A covers.
  QTest::newRow("asterisk key") << int(KeyAsterisk);
}

void TreeModelTest::userOpeningRunsTheHandlerOnce() {
  QFETCH(int, way);
  TreeFixture f;
  QVERIFY(f.Show());
  OpenByUser(f, f.c, Way(way));
  QCOMPARE(f.hookCalls, 1);
  QCOMPARE(f.opened, std::vector<std::string>{"C:"});
  QVERIFY(f.c->Expanded());
  QVERIFY(f.view.isExpanded(f.Index(f.c)));
  QVERIFY(!f.view.isExpanded(f.Index(f.a)));  // nothing below opens with it
  // Runs whatever the opening left in the event queue, so a second, delayed call of the handler
  // would show in the count below.
  QCoreApplication::processEvents();
  QCOMPARE(f.hookCalls, 1);
}

void TreeModelTest::refusalKeepsTheNodeClosed_data() { userOpeningRunsTheHandlerOnce_data(); }

void TreeModelTest::refusalKeepsTheNodeClosed() {
  QFETCH(int, way);
  TreeFixture f;
  QVERIFY(f.Show());
  f.behaviour = [](TTreeNode*) { return false; };
  OpenByUser(f, f.c, Way(way));
  // The refused attempt still ran the handler, and only once: the view must not ask again after a
  // no.
  QCOMPARE(f.hookCalls, 1);
  QVERIFY(!f.c->Expanded());
  QVERIFY(!f.view.isExpanded(f.Index(f.c)));
  QVERIFY(f.model->hasChildren(f.Index(f.c)));  // still has its children and its button
}

void TreeModelTest::handlerMayReplaceTheChildren_data() { userOpeningRunsTheHandlerOnce_data(); }

void TreeModelTest::handlerMayReplaceTheChildren() {
  QFETCH(int, way);
  TreeFixture f;
  QVERIFY(f.Show());
  // As a fresh read does: new children, each with a child of its own, then a sort.
  f.behaviour = [&f](TTreeNode* node) {
    // This removes A and B with all below them while the opening of C: is still under way, so the
    // fixture's a, a1, deep and b are no longer usable in this test.
    f.nodes.DeleteChildren(node);
    // The names are added out of order, so the sort has to move rows inside the same opening.
    for (const char* name : {"Zeta", "Alpha", "Mid"}) {
      TTreeNode* child = f.nodes.AddChild(node, name);
      f.nodes.AddChild(child, "probe");
    }
    f.nodes.AlphaSort();
    return true;
  };
  OpenByUser(f, f.c, Way(way));
  QCOMPARE(f.hookCalls, 1);
  QVERIFY(f.c->Expanded());
  // The node's own state is checked at once, while the view is given time to catch up with the
  // replaced children.
  QTRY_VERIFY(f.view.isExpanded(f.Index(f.c)));
  // Taken only now, since an index from before the opening may not survive the handler's deletes,
  // inserts and sort.
  const QModelIndex c = f.Index(f.c);
  QCOMPARE(f.model->rowCount(c), 3);
  QStringList shown;
  for (int row = 0; row < 3; ++row) {
    const QModelIndex child = f.model->index(row, 0, c);
    shown << child.data().toString();
    QVERIFY(f.view.visualRect(child).isValid());
    QVERIFY(!f.view.isExpanded(child));
  }
  QCOMPARE(shown, (QStringList{"Alpha", "Mid", "Zeta"}));
  // repaint draws immediately, so a view still holding rows of the deleted children would fail
  // here, inside the test.
  f.view.repaint();
}

void TreeModelTest::handlerThatEmptiesTheNodeTakesItsButton() {
  TreeFixture f;
  QVERIFY(f.Show());
  f.behaviour = [&f](TTreeNode* node) {
    f.nodes.DeleteChildren(node);
    return false;  // the folder had no subfolder
  };
  // D: has Probe as its only child, so it has a button to click, and the handler then leaves it
  // with none.
  OpenByUser(f, f.d, Button);
  QCOMPARE(f.hookCalls, 1);
  QVERIFY(!f.d->Expanded());
  QVERIFY(!f.view.isExpanded(f.Index(f.d)));
  QVERIFY(!f.model->hasChildren(f.Index(f.d)));
  f.view.repaint();
}

void TreeModelTest::programmaticSelectShowsTheOpenedAncestors() {
  TreeFixture f;
  QVERIFY(f.Show());
  f.nodes.Select(f.deep);
  // Each closed ancestor was opened once, by the nodes.
  QCOMPARE(f.opened, (std::vector<std::string>{"C:", "A", "A1"}));
  for (TTreeNode* n : {f.c, f.a, f.a1}) QVERIFY(f.view.isExpanded(f.Index(n)));
  QVERIFY(!f.view.isExpanded(f.Index(f.deep)));
  QCOMPARE(f.view.currentIndex(), f.Index(f.deep));
  QVERIFY(f.view.selectionModel()->isSelected(f.Index(f.deep)));
  QVERIFY(f.view.visualRect(f.Index(f.deep)).isValid());
  // Opening three ancestors on the way reports no change of selection; only the final node does.
  QCOMPARE(f.changes, std::vector<TTreeNode*>{f.deep});
  // The view opened three nodes on the program's behalf. If it took those for openings by the
  // user, the handler would run again and the count would pass 3.
  QCoreApplication::processEvents();
  f.view.repaint();
  QCOMPARE(f.hookCalls, 3);
  // Selecting a node whose ancestors are open runs no handler at all.
  f.nodes.Select(f.b);
  QCOMPARE(f.hookCalls, 3);
  QCOMPARE(f.view.currentIndex(), f.Index(f.b));
}

void TreeModelTest::programmaticOpenAndCloseShow() {
  TreeFixture f;
  QVERIFY(f.Show());
  QVERIFY(f.nodes.Expand(f.c));
  QCOMPARE(f.hookCalls, 1);
  QVERIFY(f.view.isExpanded(f.Index(f.c)));
  f.nodes.Collapse(f.c);
  QVERIFY(!f.view.isExpanded(f.Index(f.c)));
  QCOMPARE(f.hookCalls, 1);
}

void TreeModelTest::userClosingClosesTheNode() {
  TreeFixture f;
  QVERIFY(f.Show());
  QVERIFY(f.nodes.Expand(f.c));
  QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.ButtonOf(f.c));
  QVERIFY(!f.c->Expanded());
  QVERIFY(!f.view.isExpanded(f.Index(f.c)));
  QCOMPARE(f.hookCalls, 1);  // closing asks no handler
  OpenByUser(f, f.c, Button);  // and opening again asks it again
  QCOMPARE(f.hookCalls, 2);
}

void TreeModelTest::closingAboveTheSelectionSelectsTheClosedNode() {
  TreeFixture f;
  QVERIFY(f.Show());
  f.nodes.Select(f.a1);
  // Selecting A1 reported a change of its own, which is dropped so that only the one caused by
  // closing A is left to compare.
  f.changes.clear();
  QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.ButtonOf(f.a));
  QVERIFY(!f.a->Expanded());
  QCOMPARE(f.nodes.Selected(), f.a);
  QCOMPARE(f.changes, std::vector<TTreeNode*>{f.a});
  QCOMPARE(f.view.currentIndex(), f.Index(f.a));
}

void TreeModelTest::userSelectionSelectsTheNode() {
  TreeFixture f;
  QVERIFY(f.Show());
  QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.view.visualRect(f.Index(f.d)).center());
  QCOMPARE(f.nodes.Selected(), f.d);
  QCOMPARE(f.changes, std::vector<TTreeNode*>{f.d});
  // C: is closed, so the two drives are neighbouring rows and one step up from D: lands on C:.
  QTest::keyClick(&f.view, Qt::Key_Up);
  QCOMPARE(f.nodes.Selected(), f.c);
  QCOMPARE(f.changes, (std::vector<TTreeNode*>{f.d, f.c}));
  // Ctrl+click cannot leave the tree without a selected node.
  QTest::mouseClick(f.view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                    f.view.visualRect(f.Index(f.c)).center());
  QCOMPARE(f.nodes.Selected(), f.c);
  QVERIFY(f.view.selectionModel()->isSelected(f.Index(f.c)));
}

void TreeModelTest::selectedNodeShowsItsSelectedPicture() {
  TreeFixture f;
  f.nodes.Expand(f.c);
  const auto picture = [&](TTreeNode* n) {
    return PictureOf(f.Index(n).data(Qt::DecorationRole).value<QIcon>());
  };
  QCOMPARE(picture(f.a), int(Picture::ClosedFolder));
  f.nodes.Select(f.a);
  QCOMPARE(picture(f.a), int(Picture::OpenFolder));
  QCOMPARE(picture(f.b), int(Picture::ClosedFolder));
  f.nodes.Select(f.b);
  QCOMPARE(picture(f.a), int(Picture::ClosedFolder));
  QCOMPARE(picture(f.b), int(Picture::OpenFolder));
  // A node whose pictures were never set shows none.
  QVERIFY(f.Index(f.d->Item(0)).data(Qt::DecorationRole).isNull());
}

void TreeModelTest::sortingKeepsOpenNodesAndSelection() {
  TreeFixture f;
  QVERIFY(f.Show());
  // Added last, so it starts in row 2. The sort brings it to row 0 and pushes C: from row 0 to row
  // 1, so the open state and the selection have to follow moved rows.
  TTreeNode* zulu = f.nodes.AddChild(nullptr, "B:");  // sorts first
  Q_UNUSED(zulu);
  f.nodes.Select(f.a1);
  f.nodes.AlphaSort();
  QCOMPARE(f.model->index(0, 0).data().toString(), QStringLiteral("B:"));
  QCOMPARE(f.Index(f.c).row(), 1);
  for (TTreeNode* n : {f.c, f.a}) QVERIFY(f.view.isExpanded(f.Index(n)));
  QCOMPARE(f.view.currentIndex(), f.Index(f.a1));
  QVERIFY(f.view.selectionModel()->isSelected(f.Index(f.a1)));
}

void TreeModelTest::openingADriveReadsItOnce() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  TTreeView* tree = w.TreeView1;
  const QModelIndex c = tree->model()->index(0, 0);
  QCOMPARE(c.data().toString(), QStringLiteral("C:"));
  tree->setFocus();
  tree->setCurrentIndex(c);  // selecting the drive lists it in the upper list
  QCOMPARE(w.PanelFolder(0), std::string("C:\\"));
  program.platform.searches.clear();
  QTest::keyClick(tree, Qt::Key_Right);
  QVERIFY(tree->isExpanded(c));
  const auto reads = std::count(program.platform.searches.begin(),
                                program.platform.searches.end(), std::string("C:\\*.*"));
  QCOMPARE(reads, 1);
  QStringList children;
  for (int row = 0; row < tree->model()->rowCount(c); ++row)
    children << tree->model()->index(row, 0, c).data().toString();
  children.sort();
  QCOMPARE(children, (QStringList{"WINDOWS", "Work"}));
}

void TreeModelTest::columnIsAsWideAsTheWidestShownName() {
  TreeFixture f;
  f.view.resize(Scaled(137), 300);
  QVERIFY(f.Show());
  const std::string longName = "A folder name much wider than the tree itself";
  // The long name lies below four closed nodes, so the first measurement sees the two drive names
  // alone.
  f.nodes.AddChild(f.deep, longName);
  QCoreApplication::processEvents();
  const int closed = VerifyColumnFits(f.view);
  QVERIFY(closed > 0);
  // Opened down to the long name: the column and the scrolling reach its end.
  for (TTreeNode* n : {f.c, f.a, f.a1, f.deep}) QVERIFY(f.nodes.Expand(n));
  QCoreApplication::processEvents();
  const int open = VerifyColumnFits(f.view);
  // Half the long name's width is enough to prove that it was counted, without depending on the
  // exact indentation.
  QVERIFY(open > closed + f.view.fontMetrics().horizontalAdvance(QString::fromStdString(longName)) / 2);
  QVERIFY(f.view.horizontalScrollBar()->maximum() > 0);
  // The limit from above: the column may pass the widest name by less than three indentation
  // steps. With a name ending at 400 and steps of 20, it must stay under 460.
  QVERIFY(f.view.header()->sectionSize(0) < open + 3 * f.view.indentation());
  // Read again on opening, as a fresh read does: a longer name, then a shorter one.
  std::string nextName;
  // nextName is captured by reference, so each re-read sets the name that the next opening will
  // add.
  f.behaviour = [&](TTreeNode* node) {
    if (node == f.deep) {
      f.nodes.DeleteChildren(node);
      f.nodes.AddChild(node, nextName);
    }
    return true;
  };
  // Closing first is what makes the following Expand run the handler again. A failed QVERIFY in
  // here records the failure but leaves only the lambda.
  const auto reRead = [&](const std::string& name) {
    nextName = name;
    f.nodes.Collapse(f.deep);
    QVERIFY(f.nodes.Expand(f.deep));
    QCoreApplication::processEvents();
  };
  reRead(longName + longName);
  QVERIFY(VerifyColumnFits(f.view) > open);
  reRead("x");
  QVERIFY(VerifyColumnFits(f.view) < open);
  reRead(longName);
  // The same name must give exactly the same width as before, so neither the longer nor the
  // shorter name in between has left a trace.
  QCOMPARE(VerifyColumnFits(f.view), open);
  // Closed by the user: as narrow as before.
  f.view.collapse(f.Index(f.c));
  QCoreApplication::processEvents();
  QCOMPARE(VerifyColumnFits(f.view), closed);
  QVERIFY(f.view.header()->sectionSize(0) < closed + 3 * f.view.indentation());
}

void TreeModelTest::selectingANodeScrollsItsNameIntoView() {
  TreeFixture f;
  f.view.resize(Scaled(137), 300);
  QVERIFY(f.Show());
  // Eight levels below Deep.
  TTreeNode* node = f.deep;
  // Together with C:, A, A1 and Deep this makes a path of twelve nodes, indented far enough that
  // the narrow tree has to scroll sideways.
  for (int level = 1; level <= 8; ++level) {
    node = f.nodes.AddChild(node, "Level " + std::to_string(level) + " folder");
    f.nodes.SetImageIndexes(node, 0, 1);
  }
  const int viewport = f.view.viewport()->width();
  const auto shown = [&](TTreeNode* n) {
    const QPair<int, int> span = NameSpan(f.view, f.Index(n));
    return span.first >= 0 && span.second <= viewport;
  };
  // Selected by the program, as a restored folder is.
  f.nodes.Select(node);
  QVERIFY(f.view.horizontalScrollBar()->value() > 0);
  QVERIFY2(shown(node), qPrintable(QStringLiteral("%1..%2 in %3")
                                       .arg(NameSpan(f.view, f.Index(node)).first)
                                       .arg(NameSpan(f.view, f.Index(node)).second)
                                       .arg(viewport)));
  // Up by the keyboard to the drive: back to the left edge.
  f.view.setFocus();
  // Eleven steps lead from Level 8 to C:: seven to Level 1, then Deep, A1, A and C:. The twelfth
  // press has nowhere to go and must change nothing.
  for (int up = 0; up < 12; ++up) QTest::keyClick(&f.view, Qt::Key_Up);
  QCOMPARE(f.view.currentIndex(), f.Index(f.c));
  QVERIFY(shown(f.c));
  QCOMPARE(f.view.horizontalScrollBar()->value(), 0);
  // And selected by a click after scrolling to it.
  f.view.scrollTo(f.Index(node));
  // The click goes just inside the cell's left corner, because the centre of a cell wider than the
  // viewport could lie out of sight.
  QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {},
                    f.view.visualRect(f.Index(node)).topLeft() + QPoint(4, 4));
  QCOMPARE(f.nodes.Selected(), node);
  QVERIFY(shown(node));
}

void TreeModelTest::restoredDeepFolderShowsItsName() {
  ProgramFixture program;
  // The folder and the stored path must both be in place before the start, which is when the
  // program restores them.
  program.platform.AddFolder("C:\\Work\\Projects\\Customers\\Northwind\\Invoices");
  StoreFolders(program.platform, "C:\\Work\\Projects\\Customers\\Northwind\\Invoices\\", "");
  QVERIFY(program.StartShown());
  TTreeView* tree = program.Main().TreeView1;
  const QModelIndex selected = tree->currentIndex();
  QCOMPARE(selected.data().toString(), QStringLiteral("Invoices"));
  // Fixes the narrow width that the two fixture tests above imitate, so the checks on the name's
  // span are made under the same conditions.
  QCOMPARE(tree->width(), Scaled(137));
  const QPair<int, int> span = NameSpan(*tree, selected);
  QVERIFY(span.first >= 0);
  QVERIFY(span.second <= tree->viewport()->width());
  QVERIFY(VerifyColumnFits(*tree) > 0);
  SaveScreenshot(&program.Main(), QStringLiteral("tree-deep-folder"));
}

QTEST_MAIN(TreeModelTest)
#include "test_tree_model.moc"
