// SPDX-License-Identifier: GPL-3.0-or-later
// Whole names in the file lists, as a user sees them in the program's window: in the
// small-icon and list views no name is cut, and in the large-icon view a name wraps under its
// picture in two lines and shows whole while its entry is selected or under the pointer.
#include <QImage>
#include <QListView>
#include <QStyleOptionViewItem>
#include <QTest>

#include <cstdlib>

#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

constexpr char kFolder[] = "C:\\Names\\";

// The program with C:\Names\ (holding `names`, files unless they end in a backslash) in the
// upper pane, shown.
struct NamesWindow {
  explicit NamesWindow(const QStringList& names) {
    for (const QString& name : names) {
      const std::string bytes = name.toStdString();
      if (bytes.back() == '\\')
        program.platform.AddFolder(kFolder + bytes.substr(0, bytes.size() - 1));
      else
        program.platform.AddFile(kFolder + bytes, 10);
    }
    program.platform.AddFolder("C:\\Names");
    StoreFolders(program.platform, kFolder, "");
  }
  bool Start() {
    if (!program.StartShown()) return false;
    w = &program.Main();
    return true;
  }
  TListView* List() const { return w->ListView1; }
  QAbstractItemView* View() const { return w->ListView1->CurrentView(); }
  QModelIndex Index(int row) const { return View()->model()->index(row, 0); }

  ProgramFixture program;
  TfrmMain* w = nullptr;
};

// The room the view's style leaves an entry's name in the small-icon and list views: the
// style's text rectangle less the margins it draws the text within.
int NameRoom(QAbstractItemView* view, const QModelIndex& index) {
  QStyleOptionViewItem option;
  option.initFrom(view);
  option.rect = view->visualRect(index);
  option.font = view->font();
  option.decorationSize = view->iconSize();
  option.decorationPosition = QStyleOptionViewItem::Left;
  option.decorationAlignment = Qt::AlignCenter;
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
  option.text = index.data().toString();
  option.icon = index.data(Qt::DecorationRole).value<QIcon>();
  QStyle* style = view->style();
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, view);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  return text.width() - 2 * margin;
}

const QString kLong = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.txt");

// Pixels near `colour` in `area` of the view's viewport as drawn now (the style may shade a
// focused entry a little).
int PixelsOf(QAbstractItemView* view, const QRect& area, const QColor& colour) {
  const QImage image = view->viewport()->grab().toImage();
  const qreal ratio = image.devicePixelRatio();
  int count = 0;
  const QRect inside = area.intersected(view->viewport()->rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor pixel =
          image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
      if (std::abs(pixel.red() - colour.red()) < 24 &&
          std::abs(pixel.green() - colour.green()) < 24 &&
          std::abs(pixel.blue() - colour.blue()) < 24)
        ++count;
    }
  return count;
}

}  // namespace

class WholeNamesTest : public QObject {
  Q_OBJECT

 private slots:
  void smallIconsAndListShowEveryNameWhole_data();
  void smallIconsAndListShowEveryNameWhole();
  void namesFitAfterARefillAndAFontChange();
  void largeIconsWrapTheNameInTwoLines();
  void largeIconsShowTheWholeNameWhenSelected();
  void largeIconsShowTheWholeNameUnderThePointer();
};

void WholeNamesTest::smallIconsAndListShowEveryNameWhole_data() {
  QTest::addColumn<QStringList>("names");
  QTest::addColumn<bool>("list");
  const QList<QPair<const char*, QStringList>> folders{
      {"one long name among short ones", {"a.txt", "bbbbbbbbbbbbbbbbbbbb.txt", "c.txt"}},
      {"folders of a system folder",
       {"devices\\", "firmware\\", "kernel\\", "module\\", "power\\", "hypervisor\\"}},
      {"widest name first", {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.txt", "b.txt", "c.txt"}},
      {"Japanese names", {"日本語のとても長いファイルの名前です.txt", "短い.txt", "x"}},
      {"wide and narrow letters", {"WWWWWWWWWW.txt", "iiiiiiiiiiiiiiiiiiii.txt", "MMMMMMMM"}},
      {"spaces and accents", {"Quarterly report (final) – März.xlsx", "Ärger.txt", "é.txt"}},
  };
  for (const auto& [name, names] : folders)
    for (bool list : {false, true})
      QTest::addRow("%s, %s", list ? "list" : "small icons", name) << names << list;
}

void WholeNamesTest::smallIconsAndListShowEveryNameWhole() {
  QFETCH(QStringList, names);
  QFETCH(bool, list);
  NamesWindow window(names);
  QVERIFY(window.Start());
  if (list) window.w->M_V_List1->trigger();
  QCOMPARE(window.List()->ViewStyle(), list ? vsList : vsSmallIcon);
  QAbstractItemView* view = window.View();
  QCOMPARE(view->model()->rowCount(), names.size());
  const QFontMetrics metrics(view->font());
  for (int row = 0; row < names.size(); ++row) {
    const QModelIndex index = window.Index(row);
    const QString name = index.data().toString();
    QVERIFY2(metrics.horizontalAdvance(name) <= NameRoom(view, index), qPrintable(name));
    QCOMPARE(metrics.elidedText(name, Qt::ElideRight, NameRoom(view, index)), name);
    if (row > 0)  // side by side or one under the other, never over each other
      QVERIFY(!view->visualRect(index).intersects(view->visualRect(window.Index(row - 1))));
  }
  SaveScreenshot(window.w, QStringLiteral("whole-names-") + QTest::currentDataTag());
}

void WholeNamesTest::namesFitAfterARefillAndAFontChange() {
  NamesWindow window({"a.txt", "b.txt"});
  QVERIFY(window.Start());
  QAbstractItemView* view = window.View();
  const int narrow = view->visualRect(window.Index(0)).width();
  // A refill with a longer name widens every entry.
  window.program.platform.AddFile(std::string(kFolder) + kLong.toStdString(), 10);
  TTreeNode* names = window.w->TreeView1->Items().Selected();
  window.w->TreeViewChange(window.w->TreeView1, names);
  QCOMPARE(view->model()->rowCount(), 3);
  QApplication::processEvents();
  const int wide = view->visualRect(window.Index(0)).width();
  QVERIFY2(wide > narrow + QFontMetrics(view->font()).horizontalAdvance(kLong) / 2,
           qPrintable(QStringLiteral("%1 %2").arg(narrow).arg(wide)));
  // A larger font: the names still fit.
  QFont font = window.List()->font();
  font.setPointSize(font.pointSize() * 2);
  window.List()->setFont(font);
  QApplication::processEvents();
  for (int row = 0; row < 3; ++row) {
    const QModelIndex index = window.Index(row);
    QVERIFY(QFontMetrics(view->font()).horizontalAdvance(index.data().toString()) <=
            NameRoom(view, index));
  }
}

void WholeNamesTest::largeIconsWrapTheNameInTwoLines() {
  NamesWindow window({"a.txt", "Quarterly report.txt", kLong});
  QVERIFY(window.Start());
  window.w->M_V_BigIcon1->trigger();
  TListView* list = window.List();
  QAbstractItemView* view = window.View();
  const QFontMetrics metrics(view->font());
  const int shortRow = RowNamed(list->Items(), "a.txt");
  const int wordsRow = RowNamed(list->Items(), "Quarterly report.txt");
  const int longRow = RowNamed(list->Items(), kLong.toStdString());
  QCOMPARE(list->IconLabel(shortRow), QStringList{"a.txt"});
  // Broken between the words, both shown.
  QCOMPARE(list->IconLabel(wordsRow), (QStringList{"Quarterly", "report.txt"}));
  // A name too long for two lines: the start of the name, the second line cut.
  const QStringList lines = list->IconLabel(longRow);
  QCOMPARE(lines.size(), 2);
  QVERIFY(lines[1].endsWith(QChar(0x2026)));
  QVERIFY(kLong.startsWith(lines[0] + lines[1].chopped(1)));
  QVERIFY(lines[0].size() > 3);
  for (int row : {shortRow, wordsRow, longRow}) {
    const QRect entry = view->visualRect(window.Index(row));
    QVERIFY(entry.contains(list->IconLabelRect(row)));
    for (const QString& line : list->IconLabel(row))
      QVERIFY(metrics.horizontalAdvance(line) <= entry.width());
    // Below the picture.
    QVERIFY(list->IconLabelRect(row).top() >= entry.top() + view->iconSize().height());
  }
  SaveScreenshot(window.w, QStringLiteral("whole-names-large-icons"));
}

void WholeNamesTest::largeIconsShowTheWholeNameWhenSelected() {
  // Enough entries for a second row under the long name (the second entry).
  QStringList names{kLong};
  for (char c = 'a'; c <= 'z'; ++c)
    if (c != 'b') names << QStringLiteral("%1.txt").arg(QChar(c));
  NamesWindow window(names);
  QVERIFY(window.Start());
  window.w->M_V_BigIcon1->trigger();
  TListView* list = window.List();
  QAbstractItemView* view = window.View();
  const int row = RowNamed(list->Items(), kLong.toStdString());
  const QModelIndex index = window.Index(row);
  const QRect entry = view->visualRect(index);
  QVERIFY(view->indexAt(entry.center() + QPoint(0, entry.height())).isValid());
  // Click its picture.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(entry.center().x(), entry.top() + 10));
  QCOMPARE(list->Items().Selected(), row);
  const QStringList lines = list->IconLabel(row);
  QVERIFY(lines.size() > 2);
  QCOMPARE(lines.join(QString()), kLong);
  // The whole name reaches below its entry, drawn in the selection's colour.
  const QRect label = list->IconLabelRect(row);
  QVERIFY(label.bottom() > entry.bottom());
  const QRect below(label.left(), entry.bottom() + 2, label.width(), label.bottom() - entry.bottom() - 2);
  const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
  SaveScreenshot(window.w, QStringLiteral("whole-names-large-icons-selected"));
  QVERIFY(PixelsOf(view, below, highlight) > below.width() * below.height() / 3);
  // Another entry selected: two lines again, nothing drawn below the entry.
  list->Items().SetSelected(0);
  QCOMPARE(list->IconLabel(row).size(), 2);
  QCOMPARE(PixelsOf(view, below, highlight), 0);
}

void WholeNamesTest::largeIconsShowTheWholeNameUnderThePointer() {
  NamesWindow window({"a.txt", kLong});
  QVERIFY(window.Start());
  window.w->M_V_BigIcon1->trigger();
  TListView* list = window.List();
  QAbstractItemView* view = window.View();
  const int row = RowNamed(list->Items(), kLong.toStdString());
  QCOMPARE(list->Items().Selected(), -1);
  QCOMPARE(list->IconLabel(row).size(), 2);
  QTest::mouseMove(view->viewport(), view->visualRect(window.Index(row)).center());
  QTRY_VERIFY(list->IconLabel(row).size() > 2);
  QCOMPARE(list->IconLabel(row).join(QString()), kLong);
  QTest::mouseMove(view->viewport(), view->visualRect(window.Index(0)).center());
  QTRY_COMPARE(list->IconLabel(row).size(), 2);
}

QTEST_MAIN(WholeNamesTest)
#include "test_whole_names.moc"
