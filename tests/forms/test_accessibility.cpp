// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told: every pane part, tool button and status panel by pane and
// role, each list entry by its name and its mark in words, the view on the screen alone in the
// tree, and the texts of a message box and the result window; a table's check boxes as
// checkable cells, and a note spoken on demand.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include "forms/QtMessageBox.h"
#include "tests/forms/support/FormsTestSupport.h"
#include "widgets/CheckTableView.h"
#include "widgets/SpokenNote.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

QString Name(QObject* object) {
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(object);
  return access ? access->text(QAccessible::Name) : QStringLiteral("<none>");
}

// The accessible item of a list's entry in the view shown now, found by its name.
QAccessibleInterface* EntryCell(TListView* list, const QString& name) {
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list->CurrentView());
  if (!view) return nullptr;
  for (int i = 0; i < view->childCount(); ++i) {
    QAccessibleInterface* child = view->child(i);
    if (child && child->text(QAccessible::Name) == name) return child;
  }
  return nullptr;
}

const char* const kStyleItems[] = {"M_V_BigIcon1", "M_V_SmallIcon1", "M_V_List1", "M_V_Detail1"};

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QAccessible::setActive(true); }
  void controlsSayTheirPaneAndRole();
  void everyControlOfTheWindowsHasAName();
  void entriesTellTheirMarkInWords_data();
  void entriesTellTheirMarkInWords();
  void listIsOneItemPerEntryFromTheShownView_data();
  void listIsOneItemPerEntryFromTheShownView();
  void marksInWordsFollowANewMarking();
  void messageBoxAndResultWindowAreRead();
  void checkBoxesOfATableAreCheckableCells();
  void aNoteIsSpokenAsANotification();
};

void AccessibilityTest::controlsSayTheirPaneAndRole() {
  ProgramFixture program;
  StoreFolders(program.platform, "C:\\Work\\", "E:\\Share\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  const QList<QPair<QObject*, QString>> expected{
      {w.Panel1, "上段"},
      {w.Panel2, "下段"},
      {w.TreeView1, "上段-フォルダツリー"},
      {w.TreeView2, "下段-フォルダツリー"},
      {w.StatusPanel(0), "上段-現在のフォルダ"},
      {w.StatusPanel(1), "下段-現在のフォルダ"},
      {w.ToolButton2, "上段-小さいアイコン"},
      {w.ToolButton3, "上段-大きいアイコン"},
      {w.ToolButton4, "上段-一覧"},
      {w.ToolButton5, "上段-詳細"},
      {w.ToolButton7, "下段-小さいアイコン"},
      {w.ToolButton8, "下段-大きいアイコン"},
      {w.ToolButton9, "下段-一覧"},
      {w.ToolButton10, "下段-詳細"},
  };
  for (const auto& [object, name] : expected) QCOMPARE(Name(object), name);
  // Every view style of a list carries the list's name; the stack that holds them is a plain
  // area, so the name is said once.
  for (auto [list, name] : {QPair<TListView*, QString>{w.ListView1, "上段-ファイルリスト"},
                            QPair<TListView*, QString>{w.ListView2, "下段-ファイルリスト"}}) {
    QCOMPARE(QAccessible::queryAccessibleInterface(list)->role(), QAccessible::Client);
    for (TViewStyle style : {vsIcon, vsSmallIcon, vsList, vsReport})
      QCOMPARE(Name(list->View(style)), name);
  }
  // The status panels read out their folder.
  QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(w.StatusPanel(1));
  QCOMPARE(panel->text(QAccessible::Description), QStringLiteral("E:\\Share\\"));
}

void AccessibilityTest::everyControlOfTheWindowsHasAName() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  const QList<QWidget*> windows{&program.Main(), &program.About(), &program.FC()};
  QStringList unnamed;
  for (QWidget* window : windows) {
    for (QWidget* control : window->findChildren<QWidget*>()) {
      QAccessibleInterface* access = QAccessible::queryAccessibleInterface(control);
      // Plain areas (scroll viewports, spacers, frames), Qt's own parts of a control (scroll bars, menus
      // reached through their titles) and the window frame's size grip are left out.
      if (!access || !control->isVisibleTo(window) || access->role() == QAccessible::Client ||
          access->role() == QAccessible::Border ||
          qobject_cast<QSizeGrip*>(control) || qobject_cast<QScrollBar*>(control) ||
          qobject_cast<QMenu*>(control))
        continue;
      if (access->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << window->objectName() + QLatin1Char('.') + control->objectName() +
                       QLatin1Char('/') + QLatin1String(control->metaObject()->className());
    }
  }
  QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
  QCOMPARE(Name(program.About().findChild<QWidget*>(QStringLiteral("Image5"))),
           QStringLiteral("相手ディレクトリには存在しないファイル"));
  QCOMPARE(Name(program.FC().RichEdit1), QStringLiteral("比較結果"));
}

void AccessibilityTest::entriesTellTheirMarkInWords_data() {
  QTest::addColumn<QString>("view");  // view style menu item of the upper list
  QTest::newRow("small icons") << "M_V_SmallIcon1";
  QTest::newRow("large icons") << "M_V_BigIcon1";
  QTest::newRow("details") << "M_V_Detail1";
  QTest::newRow("list") << "M_V_List1";
}

void AccessibilityTest::entriesTellTheirMarkInWords() {
  QFETCH(QString, view);
  ProgramFixture program;
  AddPairFolders(program.platform);
  StoreFolders(program.platform, "C:\\Up\\", "C:\\Low\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  Child<QAction>(&w, view.toLatin1().constData())->trigger();
  const QList<QPair<QString, QString>> expected{
      {"Sub", "ﾌｧｲﾙ ﾌｫﾙﾀﾞ"},
      {"same.txt", "相手ディレクトリと同じファイル"},
      {"newer.txt", "相手ディレクトリより新しいファイル"},
      {"alone.txt", "相手ディレクトリには存在しないファイル"},
      {"older.txt", "相手ディレクトリより古いファイル"},
  };
  const bool details = w.ListView1->ViewStyle() == vsReport;
  for (const auto& [name, words] : expected) {
    QAccessibleInterface* cell = EntryCell(w.ListView1, name);
    QVERIFY2(cell, qPrintable(name));
    QCOMPARE(cell->role(), QAccessible::ListItem);
    // The details view goes on with its other columns; a folder says it is one once.
    QString description = words;
    if (details) {
      const TListItem& item = *EntryNamed(w.ListView1->Items(), name.toStdString());
      if (item.Data != ekFolder)
        description += "，" + QString::fromStdString(std::string(item.SubItem0));
      description += "，" + QString::fromStdString(std::string(item.SubItem1));
    }
    QCOMPARE(cell->text(QAccessible::Description), description);
  }
}

void AccessibilityTest::listIsOneItemPerEntryFromTheShownView_data() {
  QTest::addColumn<int>("style");
  QTest::newRow("large icons") << int(vsIcon);
  QTest::newRow("small icons") << int(vsSmallIcon);
  QTest::newRow("list") << int(vsList);
  QTest::newRow("details") << int(vsReport);
}

void AccessibilityTest::listIsOneItemPerEntryFromTheShownView() {
  QFETCH(int, style);
  ProgramFixture program;
  AddPairFolders(program.platform);
  StoreFolders(program.platform, "C:\\Up\\", "C:\\Low\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  Child<QAction>(&w, kStyleItems[style])->trigger();
  TListView* list = w.ListView1;
  QAbstractItemView* shown = list->CurrentView();
  QCOMPARE(shown, list->View(static_cast<TViewStyle>(style)));

  // Only the view on the screen is in the tree, and it is a list of the entries.
  QAccessibleInterface* stack = QAccessible::queryAccessibleInterface(list);
  QCOMPARE(stack->childCount(), 1);
  QCOMPARE(stack->child(0)->object(), shown);
  QAccessibleInterface* view = QAccessible::queryAccessibleInterface(shown);
  QCOMPARE(view->role(), QAccessible::List);
  QCOMPARE(view->parent()->object(), list);
  const ListItems& items = list->Items();
  QCOMPARE(view->childCount(), int(items.Count()));
  for (int row = 0; row < view->childCount(); ++row) {
    QAccessibleInterface* item = view->child(row);
    QCOMPARE(item->role(), QAccessible::ListItem);
    QCOMPARE(item->text(QAccessible::Name),
             QString::fromStdString(items[std::size_t(row)].Caption));
    QCOMPARE(view->indexOfChild(item), row);
    QCOMPARE(item->parent()->object(), shown);
  }

  // Arrowing through the list: each entry in turn is the focused and selected item. (What a
  // screen reader is told meanwhile is checked with Orca itself: test_screen_reader.)
  list->setFocus();
  QTRY_VERIFY(shown->hasFocus());
  list->Items().SetSelected(0);
  const int key = style == vsSmallIcon || style == vsIcon ? Qt::Key_Right : Qt::Key_Down;
  for (int step = 1; step < int(items.Count()); ++step) {
    QTest::keyClick(shown, Qt::Key(key));
    QCOMPARE(items.Selected(), step);
    QAccessibleInterface* focused = view->child(step);
    QVERIFY(focused->state().focused);
    QVERIFY(focused->state().selected);
    QVERIFY(!view->child(step - 1)->state().focused);
    QCOMPARE(view->focusChild(), focused);
  }
}

void AccessibilityTest::marksInWordsFollowANewMarking() {
  ProgramFixture program;
  AddPairFolders(program.platform);
  StoreFolders(program.platform, "C:\\Up\\", "C:\\Low\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QCOMPARE(EntryCell(w.ListView1, "same.txt")->text(QAccessible::Description),
           QStringLiteral("相手ディレクトリと同じファイル"));
  // The lower pane moves to a folder without namesakes: the upper files are marked again.
  w.TreeView2->Items().Select(NodeNamed(w.TreeView2->Items(), nullptr, "D:"));
  QCOMPARE(EntryCell(w.ListView1, "same.txt")->text(QAccessible::Description),
           QStringLiteral("相手ディレクトリには存在しないファイル"));
}

void AccessibilityTest::messageBoxAndResultWindowAreRead() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QtMessageBox boxes(&w);
  QString boxText;
  WhenModal([&](QWidget* dialog) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      const QString name = Name(label);
      if (!name.isEmpty()) boxText += name;
    }
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  boxes.MessageBox("内部論理エラー", MB_OK);
  QVERIFY2(boxText.contains(QStringLiteral("内部論理エラー")), qPrintable(boxText));

  program.FC().RichEdit1->setPlainText(QStringLiteral("--- a\n+++ b\n"));
  QAccessibleInterface* text = QAccessible::queryAccessibleInterface(program.FC().RichEdit1);
  QVERIFY(text && text->textInterface());
  QCOMPARE(text->textInterface()->text(0, text->textInterface()->characterCount()),
           QStringLiteral("--- a\n+++ b\n"));
}


void AccessibilityTest::checkBoxesOfATableAreCheckableCells() {
  QStandardItemModel model(2, 2);
  for (int row = 0; row < 2; ++row) {
    auto* item = new QStandardItem(QStringLiteral("row %1").arg(row));
    item->setCheckable(true);
    item->setCheckState(row == 0 ? Qt::Checked : Qt::Unchecked);
    model.setItem(row, 0, item);
    model.setItem(row, 1, new QStandardItem(QStringLiteral("size %1").arg(row)));
  }
  CheckTableView view;
  view.setModel(&model);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&view);
  QVERIFY(table && table->tableInterface());
  QCOMPARE(table->role(), QAccessible::Table);
  QCOMPARE(table->tableInterface()->rowCount(), 2);
  QCOMPARE(table->tableInterface()->columnCount(), 2);
  // The column headers first, then the cells row by row.
  QCOMPARE(table->childCount(), 6);
  QCOMPARE(table->child(1)->role(), QAccessible::ColumnHeader);

  QAccessibleInterface* kept = table->tableInterface()->cellAt(0, 0);
  QAccessibleInterface* left = table->tableInterface()->cellAt(1, 0);
  QAccessibleInterface* size = table->tableInterface()->cellAt(1, 1);
  QVERIFY(kept && left && size);
  QCOMPARE(table->indexOfChild(left), 4);
  QCOMPARE(table->child(4), left);
  QCOMPARE(left->tableCellInterface()->rowIndex(), 1);
  QCOMPARE(left->text(QAccessible::Name), QStringLiteral("row 1"));
  QVERIFY(kept->state().checkable && kept->state().checked);
  QVERIFY(left->state().checkable && !left->state().checked);
  QVERIFY(!size->state().checkable);
  // The action by which a screen reader knows a check box in a cell, and which toggles it.
  QVERIFY(left->actionInterface());
  QCOMPARE(left->actionInterface()->actionNames(), QStringList{QStringLiteral("toggle")});
  QVERIFY(!size->actionInterface());

  // The action toggles the box; a change made elsewhere shows in the cell's state. (That each
  // change is told to a screen reader, the test under Orca hears.)
  left->actionInterface()->doAction(QStringLiteral("toggle"));
  QCOMPARE(model.item(1, 0)->checkState(), Qt::Checked);
  QVERIFY(left->state().checked);
  model.item(0, 0)->setCheckState(Qt::Unchecked);
  QVERIFY(!kept->state().checked);
  // The current cell has the focus while the table has it.
  view.setFocus();
  view.setCurrentIndex(model.index(1, 0));
  QTRY_VERIFY(view.hasFocus());
  QVERIFY(left->state().focused && !kept->state().focused);
  QCOMPARE(table->focusChild(), left);

  // Rows that move take the cells' identities with them: the cells are made anew.
  model.sort(1, Qt::DescendingOrder);
  QCOMPARE(table->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("row 1"));
}

void AccessibilityTest::aNoteIsSpokenAsANotification() {
  QWidget window;
  auto* note = new SpokenNote(&window);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QAccessibleInterface* access = QAccessible::queryAccessibleInterface(note);
  QVERIFY(access);
  QCOMPARE(access->role(), QAccessible::Notification);
  QVERIFY(!note->isVisible());
  // A screen reader speaks a notification as it comes into view: each time it is said.
  struct ShowCount : QObject {
    int shown = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Show) ++shown;
      return false;
    }
  } count;
  note->installEventFilter(&count);
  note->Say(QStringLiteral("下へ 1 個"));
  QCOMPARE(access->text(QAccessible::Name), QStringLiteral("下へ 1 個"));
  QVERIFY(note->isVisible());
  QCOMPARE(count.shown, 1);
  note->Say(QStringLiteral("下へ 2 個"));
  QCOMPARE(access->text(QAccessible::Name), QStringLiteral("下へ 2 個"));
  QCOMPARE(count.shown, 2);
  QVERIFY(note->width() == 0 && note->height() == 0);
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
