// SPDX-License-Identifier: GPL-3.0-or-later
// A pane's file list: the model's texts, pictures and columns, the selection shared by the four
// views and kept in step with the entries, and what a mouse press does before the list's
// mouse-down handler runs.
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListView>
#include <QTest>
#include <QTreeView>

#include "widgets/ListViews.h"
#include "widgets/Pictures.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

// Each test builds its own ListFixture, whose TListView works on a ListItems object that the test
// can also reach directly. A test changes one side and reads the other: it alters the items and
// checks the model, the shared selection model or the views, or it sends mouse events to the
// current view's viewport and reads the items' Selected(). Show() comes before mouse events and
// repaints, because an entry's position comes from a view that has been laid out. Row numbers in
// the tests refer to the five entries the fixture assigns, unless the test assigns its own.
TListItem Entry(std::string name, int kind, int mark) {
  TListItem item;
  item.Caption = std::move(name);
  item.SubItem0 = kind == ekFolder ? "ﾌｧｲﾙ ﾌｫﾙﾀﾞ" : "12KB";
  item.SubItem1 = "2024/01/15 18:05:42";
  item.Data = static_cast<std::int8_t>(kind);
  item.ImageIndex = static_cast<std::int8_t>(mark);
  return item;
}

// A list with its own entries and image lists, shown in a window.
struct ListFixture {
  // The size matters to the empty-space test: 400 by 300 must leave the lower right corner free of
  // entries in all four styles.
  ListFixture() : list(platform, items, small, large) {
    list.resize(400, 300);
    // One folder and one file for each of four marks, so rows 0 to 4 each have a different
    // picture. Tests address entries by these row numbers, so a changed order here breaks them.
    std::vector<TListItem> entries{Entry("Docs", ekFolder, cmNone),
                                   Entry("a.txt", ekFile, cmSame),
                                   Entry("b.txt", ekFile, cmNewer),
                                   Entry("c.txt", ekFile, cmNoNamesake),
                                   Entry("d.txt", ekFile, cmOlder)};
    // The entries arrive after the list was built on `items`, so the model has to pick them up
    // from a later Assign, as in a refill.
    items.Assign(std::move(entries));
  }
  // False when the window is not exposed in time; callers wrap it in QVERIFY so that they stop
  // before using positions.
  bool Show() {
    list.show();
    return QTest::qWaitForWindowExposed(&list);
  }

  // Members are built in this order and destroyed in reverse. The list is constructed from the
  // four above it, so it has to stay last: it is then made after them and gone before them.
  FakePlatform platform;
  ListItems items;
  QtImageList small = MarkImageList(16);
  QtImageList large = MarkImageList(32);
  TListView list;
};

// kStyles and kStyleNames run in parallel: index s in one belongs to index s in the other, and the
// data functions loop s from 0 to 3 over both.
const TViewStyle kStyles[] = {vsIcon, vsSmallIcon, vsList, vsReport};
const char* const kStyleNames[] = {"large icons", "small icons", "list", "details"};

}  // namespace

class ListViewsTest : public QObject {
  Q_OBJECT

 private slots:
  void modelShowsTheEntries();
  void namesThatAreNotTextStillShow();
  void marksShowTheirPictures();
  void marksChangeInPlace();
  void selectionFollowsTheEntries();
  void pressSelectsAndFocusesBeforeTheHandler_data();
  void pressSelectsAndFocusesBeforeTheHandler();
  void pressOnEmptySpaceClearsTheSelection_data();
  void pressOnEmptySpaceClearsTheSelection();
  void onlyOneEntryIsSelected();
  void doubleClickReachesTheHandler();
  void refillClearsTheSelection();
  void hundredThousandEntries();
};

void ListViewsTest::modelShowsTheEntries() {
  ListFixture f;
  const QAbstractItemModel* model = f.list.Model();
  QCOMPARE(model->rowCount(), 5);
  // Column 0 is the Caption, column 1 SubItem0 and column 2 SubItem1.
  QCOMPARE(model->columnCount(), 3);
  QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("a.txt"));
  QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("12KB"));
  QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("2024/01/15 18:05:42"));
  QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("ﾌｧｲﾙ ﾌｫﾙﾀﾞ"));
  // The mask drops the vertical part of the alignment, so a vertically centred text still compares
  // equal to plain AlignLeft or AlignRight.
  const auto align = [&](int c) {
    return model->index(1, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
           Qt::AlignHorizontal_Mask;
  };
  QCOMPARE(align(0), Qt::AlignLeft);
  QCOMPARE(align(1), Qt::AlignRight);
  QCOMPARE(align(2), Qt::AlignLeft);
  QVERIFY(model->index(1, 0).flags() & Qt::ItemNeverHasChildren);
  QVERIFY(!(model->index(1, 0).flags() & Qt::ItemIsEditable));
}

void ListViewsTest::namesThatAreNotTextStillShow() {
  ListFixture f;
  // The byte E9 would begin a three-byte UTF-8 sequence, but a full stop follows, so it cannot be
  // decoded and one replacement character takes its place. The full stop also ends the hex escape
  // in the literal.
  std::vector<TListItem> entries{Entry("caf\xE9.txt", ekFile, cmNoNamesake)};
  f.items.Assign(std::move(entries));
  QCOMPARE(f.list.Model()->index(0, 0).data().toString(), QStringLiteral("caf\uFFFD.txt"));
  QCOMPARE(f.items[0].Caption, std::string("caf\xE9.txt"));  // the bytes stay as they are
}

void ListViewsTest::marksShowTheirPictures() {
  ListFixture f;
  // Indexed by row, so it has to follow the order of the fixture's entries.
  const Picture expected[] = {Picture::MarkFolder, Picture::MarkSame, Picture::MarkNewer,
                              Picture::MarkNoNamesake, Picture::MarkOlder};
  for (int row = 0; row < 5; ++row) {
    const QIcon icon = f.list.Model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
    QCOMPARE(PictureOf(icon), int(expected[row]));
    // The picture belongs to column 0 alone; in the details view a second one would appear beside
    // the size.
    QVERIFY(f.list.Model()->index(row, 1).data(Qt::DecorationRole).isNull());
  }
  // The icon view asks for the 32-pixel pictures, the others for the 16-pixel ones; both are
  // drawn at the size asked for.
  QCOMPARE(f.list.View(vsIcon)->iconSize(), QSize(32, 32));
  for (TViewStyle style : {vsSmallIcon, vsList, vsReport})
    QCOMPARE(f.list.View(style)->iconSize(), QSize(16, 16));
  const QIcon icon = f.list.Model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>();
  QCOMPARE(icon.pixmap(QSize(32, 32), 1.0).toImage(),
           RenderPicture(Picture::MarkSame, 32).toImage());
  QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).toImage(),
           RenderPicture(Picture::MarkSame, 16).toImage());
  // At a device pixel ratio of 2.0, 16 logical pixels are 32 device pixels. The expected image is
  // the 16-pixel picture rendered at that ratio.
  QCOMPARE(icon.pixmap(QSize(16, 16), 2.0).toImage(),
           RenderPicture(Picture::MarkSame, 16, 2.0).toImage());
}

void ListViewsTest::marksChangeInPlace() {
  ListFixture f;
  QVERIFY(f.Show());
  f.items.SetSelected(3);
  // Row 3 starts as cmNoNamesake, so a change that got lost would leave a different picture and
  // fail below. The views are told separately, by NotifyMarksChanged.
  f.items.SetImageIndex(3, cmSame);
  f.items.NotifyMarksChanged();
  const QIcon icon = f.list.Model()->index(3, 0).data(Qt::DecorationRole).value<QIcon>();
  QCOMPARE(PictureOf(icon), int(Picture::MarkSame));
  QCOMPARE(f.items.Selected(), 3);  // a new mark keeps the selection
}

void ListViewsTest::selectionFollowsTheEntries() {
  ListFixture f;
  QVERIFY(f.Show());
  QItemSelectionModel* selection = f.list.SelectionModel();
  f.items.SetSelected(2);
  // Compares pointers: the four views must hold the very same selection model, or a change of
  // style would lose the selection.
  for (TViewStyle style : kStyles) QCOMPARE(f.list.View(style)->selectionModel(), selection);
  QVERIFY(selection->isRowSelected(2, QModelIndex()));
  // The current index has to move along with the selection, since keyboard movement in a view
  // starts from it.
  QCOMPARE(selection->currentIndex().row(), 2);
  // A click in the view selects the entry.
  QAbstractItemView* view = f.list.CurrentView();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, EntryCentre(view, 4));
  QCOMPARE(f.items.Selected(), 4);
  QVERIFY(!selection->isRowSelected(2, QModelIndex()));
  // Clearing the entries' selection clears the views'.
  f.items.SetSelected(-1);
  QVERIFY(!selection->hasSelection());
}

void ListViewsTest::pressSelectsAndFocusesBeforeTheHandler_data() {
  // Style and button travel as int and are cast back in the test. Four styles by three buttons
  // give twelve rows.
  QTest::addColumn<int>("style");
  QTest::addColumn<int>("button");
  for (int s = 0; s < 4; ++s)
    for (Qt::MouseButton b : {Qt::RightButton, Qt::LeftButton, Qt::MiddleButton})
      QTest::addRow("%s, %s button", kStyleNames[s],
                    b == Qt::RightButton ? "right" : b == Qt::LeftButton ? "left" : "middle")
          << int(kStyles[s]) << int(b);
}

void ListViewsTest::pressSelectsAndFocusesBeforeTheHandler() {
  QFETCH(int, style);
  QFETCH(int, button);
  ListFixture f;
  f.list.SetViewStyle(TViewStyle(style));
  QVERIFY(f.Show());
  f.list.activateWindow();
  // hasFocus() is true only in the active window, so the focus checks below need this wait.
  QVERIFY(QTest::qWaitForWindowActive(&f.list));
  // The press will be on row 3. Starting from row 1 shows that the selection moved before the
  // handler read it.
  f.items.SetSelected(1);
  // Declared after `f`, so it is destroyed first and leaves its parent, the list, before the list
  // itself goes.
  QWidget other(&f.list);  // something else holds the focus first
  other.setFocusPolicy(Qt::StrongFocus);
  other.show();
  other.setFocus();
  QVERIFY(other.hasFocus());

  // Selected() gives -1 for no selection, so -2 can only mean that the handler has not run.
  int calls = 0, selectedInHandler = -2;
  bool focusedInHandler = false;
  Qt::MouseButton buttonInHandler = Qt::NoButton;
  QPoint pointInHandler;
  f.list.SetOnMouseDown([&](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
    ++calls;
    selectedInHandler = f.items.Selected();
    focusedInHandler = f.list.hasFocus();
    buttonInHandler = b;
    pointInHandler = QPoint(x, y);
  });
  QAbstractItemView* view = f.list.CurrentView();
  const QPoint at = EntryCentre(view, 3);
  // A press without its release: the checks that follow show that the handler runs on the press
  // itself.
  QTest::mousePress(view->viewport(), Qt::MouseButton(button), {}, at);
  QCOMPARE(calls, 1);
  QCOMPARE(selectedInHandler, 3);
  QVERIFY(focusedInHandler);
  QCOMPARE(int(buttonInHandler), button);
  QCOMPARE(pointInHandler, view->viewport()->mapTo(&f.list, at));  // the list's own coordinates
  QTest::mouseRelease(view->viewport(), Qt::MouseButton(button), {}, at);
  // The release must leave the selection where the press put it.
  QCOMPARE(f.items.Selected(), 3);
}

void ListViewsTest::pressOnEmptySpaceClearsTheSelection_data() {
  QTest::addColumn<int>("style");
  for (int s = 0; s < 4; ++s) QTest::newRow(kStyleNames[s]) << int(kStyles[s]);
}

void ListViewsTest::pressOnEmptySpaceClearsTheSelection() {
  QFETCH(int, style);
  ListFixture f;
  f.list.SetViewStyle(TViewStyle(style));
  QVERIFY(f.Show());
  f.items.SetSelected(2);
  int selectedInHandler = -2;
  f.list.SetOnMouseDown([&](Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    selectedInHandler = f.items.Selected();
  });
  QAbstractItemView* view = f.list.CurrentView();
  // Five pixels in from the lower right corner of the viewport. The next line makes sure that no
  // entry lies there; otherwise the press would select instead of clear.
  const QPoint empty(view->viewport()->width() - 5, view->viewport()->height() - 5);
  QVERIFY(!view->indexAt(empty).isValid());
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, empty);
  QCOMPARE(selectedInHandler, -1);
  QCOMPARE(f.items.Selected(), -1);
  QVERIFY(!f.list.SelectionModel()->hasSelection());
}

void ListViewsTest::onlyOneEntryIsSelected() {
  ListFixture f;
  f.list.SetViewStyle(vsReport);
  QVERIFY(f.Show());
  QAbstractItemView* view = f.list.CurrentView();
  QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, EntryCentre(view, 1));
  // In a list with extended selection, Ctrl would add row 3 and Shift would stretch the range to
  // row 4. Here one row at most may stay selected.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, EntryCentre(view, 3));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, EntryCentre(view, 4));
  QCOMPARE(f.list.SelectionModel()->selectedRows().size(), 1);
  // Which row remains is left open; the items and the selection model just have to agree on it.
  // The size check above has to come first, since first() needs a non-empty list.
  QCOMPARE(f.items.Selected(), f.list.SelectionModel()->selectedRows().first().row());
}

void ListViewsTest::doubleClickReachesTheHandler() {
  ListFixture f;
  f.list.SetViewStyle(vsSmallIcon);
  QVERIFY(f.Show());
  int calls = 0, selected = -2;
  f.list.SetOnDblClick([&] {
    ++calls;
    selected = f.items.Selected();
  });
  QAbstractItemView* view = f.list.CurrentView();
  const QPoint at = EntryCentre(view, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  // One call for a click followed by a double click: the plain click must not reach this handler.
  QCOMPARE(calls, 1);
  QCOMPARE(selected, 0);
}

void ListViewsTest::refillClearsTheSelection() {
  ListFixture f;
  QVERIFY(f.Show());
  // Row 4 does not exist among the two new entries, so a selection carried over by number would
  // point past the end.
  f.items.SetSelected(4);
  std::vector<TListItem> entries{Entry("x.txt", ekFile, cmNone), Entry("y.txt", ekFile, cmNone)};
  f.items.Assign(std::move(entries));
  QCOMPARE(f.list.Model()->rowCount(), 2);
  QVERIFY(!f.list.SelectionModel()->hasSelection());
  QCOMPARE(f.items.Selected(), -1);
  QCOMPARE(ShownNames(f.list.CurrentView()), (QStringList{"x.txt", "y.txt"}));
}

void ListViewsTest::hundredThousandEntries() {
  ListFixture f;
  QVERIFY(f.Show());
  std::vector<TListItem> entries;
  entries.reserve(100000);
  // The offset keeps all names equally long, from file100000.dat to file199999.dat.
  for (int i = 0; i < 100000; ++i)
    entries.push_back(Entry("file" + std::to_string(100000 + i) + ".dat", ekFile, cmSame));
  QElapsedTimer clock;
  // Started after the entries are built, so that the time covers the list's work and not the
  // making of the names.
  clock.start();
  f.items.Assign(std::move(entries));
  // vsSmallIcon comes again at the end, to include going back to a view that has already been
  // shown.
  for (TViewStyle style : {vsSmallIcon, vsIcon, vsList, vsReport, vsSmallIcon}) {
    f.list.SetViewStyle(style);
    // repaint() paints at once, where update() would leave the work to the event loop and outside
    // the measured time.
    f.list.CurrentView()->repaint();
  }
  f.items.SetSelected(99999);
  f.list.CurrentView()->scrollTo(f.list.Model()->index(99999, 0));
  f.list.CurrentView()->repaint();
  // A loose bound: a view that measures every entry takes many seconds here.
  QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
  QCOMPARE(f.list.SelectionModel()->currentIndex().row(), 99999);
}

QTEST_MAIN(ListViewsTest)
#include "test_list_views.moc"
