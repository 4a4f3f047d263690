// SPDX-License-Identifier: GPL-3.0-or-later
// The panes from the keyboard: the Menu key and Shift+F10 open the file menu at the selected
// file with the commands its mark allows, Enter descends into a folder as a double click does,
// Tab goes round the pane parts in order, and a list that gets the focus shows a focus entry.
#include <QMenu>
#include <QTest>

#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {


// Selects the entry `name` of `list` with the keyboard's focus on the list.
void SelectWithFocus(TListView* list, const std::string& name) {
  list->setFocus(Qt::TabFocusReason);
  list->Items().SetSelected(RowNamed(list->Items(), name));
}

void PressMenuKey(TListView* list, bool shiftF10) {
  QWidget* view = list->CurrentView();
  if (shiftF10)
    QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
  else
    QTest::keyClick(view, Qt::Key_Menu);
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void menuKeyOpensTheFileMenuAtTheSelectedFile_data();
  void menuKeyOpensTheFileMenuAtTheSelectedFile();
  void menuKeyOpensNoMenuWithoutAFile_data();
  void menuKeyOpensNoMenuWithoutAFile();
  void menuFromTheKeyboardActsOnItsList();
  void enterDescendsLikeADoubleClick_data();
  void enterDescendsLikeADoubleClick();
  void tabGoesRoundThePanePartsInOrder();
  void aListWithoutSelectionShowsAFocusEntry();
};

void KeyboardTest::menuKeyOpensTheFileMenuAtTheSelectedFile_data() {
  QTest::addColumn<bool>("lower");
  QTest::addColumn<bool>("shiftF10");
  QTest::addColumn<QString>("view");  // the view style menu item to choose first, or ""
  QTest::addColumn<QString>("name");
  QTest::addColumn<Enabled>("enabled");
  QTest::newRow("menu key, no namesake") << false << false << "" << "alone.txt" << kOnlyCopyTo;
  QTest::newRow("menu key, newer") << false << false << "" << "newer.txt" << kAll;
  QTest::newRow("shift+F10, older") << false << true << "" << "older.txt" << kAll;
  QTest::newRow("lower, shift+F10, same") << true << true << "" << "same.txt" << kAll;
  QTest::newRow("details view") << false << false << "M_V_Detail1" << "same.txt" << kAll;
  QTest::newRow("lower, large icons") << true << false << "M_V_BigIcon2" << "older.txt" << kAll;
}

void KeyboardTest::menuKeyOpensTheFileMenuAtTheSelectedFile() {
  QFETCH(bool, lower);
  QFETCH(bool, shiftF10);
  QFETCH(QString, view);
  QFETCH(QString, name);
  QFETCH(Enabled, enabled);
  Panes p;
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  if (!view.isEmpty()) Child<QAction>(&w, view.toLatin1().constData())->trigger();
  // The first menu is on a file without a namesake: the second shows the state is set anew.
  SelectWithFocus(w.ListView1, "alone.txt");
  PressMenuKey(w.ListView1, false);
  QVERIFY(w.PopupMenu1->isVisible());
  QCOMPARE(EnabledCommands(w), kOnlyCopyTo);
  w.PopupMenu1->hide();

  TListView* list = lower ? w.ListView2 : w.ListView1;
  SelectWithFocus(list, name.toStdString());
  PressMenuKey(list, shiftF10);
  QVERIFY(w.PopupMenu1->isVisible());
  QCOMPARE(EnabledCommands(w), enabled);
  QCOMPARE(w.ActiveControl(), list);
  // At the entry, not at the pointer: its lower left corner.
  QAbstractItemView* shown = list->CurrentView();
  const QRect entry = shown->visualRect(
      list->Model()->index(RowNamed(list->Items(), name.toStdString()), 0));
  QCOMPARE(w.PopupMenu1->pos(), shown->viewport()->mapToGlobal(entry.bottomLeft()));
  SaveScreenshot(&w, QStringLiteral("file-menu-key-") + name);
}

void KeyboardTest::menuKeyOpensNoMenuWithoutAFile_data() {
  QTest::addColumn<QString>("name");  // the selected entry, "" for none
  QTest::newRow("a folder") << "Sub";
  QTest::newRow("nothing selected") << "";
}

void KeyboardTest::menuKeyOpensNoMenuWithoutAFile() {
  QFETCH(QString, name);
  Panes p;
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  SelectWithFocus(w.ListView1, "alone.txt");
  PressMenuKey(w.ListView1, true);
  w.PopupMenu1->hide();
  if (name.isEmpty())
    w.ListView1->Items().SetSelected(-1);
  else
    w.ListView1->Items().SetSelected(RowNamed(w.ListView1->Items(), name.toStdString()));
  for (bool shiftF10 : {false, true}) {
    PressMenuKey(w.ListView1, shiftF10);
    QVERIFY(!w.PopupMenu1->isVisible());
  }
  QCOMPARE(EnabledCommands(w), kOnlyCopyTo);
}

void KeyboardTest::menuFromTheKeyboardActsOnItsList() {
  Panes p;
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  SelectWithFocus(w.ListView2, "older.txt");
  PressMenuKey(w.ListView2, false);
  QVERIFY(w.PopupMenu1->isVisible());
  // Down to the first command that is enabled, then Enter, as a keyboard user does.
  QTest::keyClick(w.PopupMenu1, Qt::Key_Down);
  QTest::keyClick(w.PopupMenu1, Qt::Key_Down);
  QCOMPARE(w.PopupMenu1->activeAction(), w.M_P_CopyTo);
  QTest::keyClick(w.PopupMenu1, Qt::Key_Return);
  QTRY_VERIFY(!w.PopupMenu1->isVisible());
  QCOMPARE(p.program.platform.copies,
           (std::vector<FakePlatform::CopyRecord>{{"C:\\Low\\older.txt", "C:\\Up\\older.txt"}}));
  QCOMPARE(EntryNamed(w.ListView1->Items(), "older.txt")->ImageIndex, int(cmSame));
}

void KeyboardTest::enterDescendsLikeADoubleClick_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("removeFirst");  // the folder goes before the key
  QTest::addColumn<QString>("folderAfter");
  QTest::addColumn<QStringList>("messages");
  QTest::newRow("Return on a folder") << int(Qt::Key_Return) << "Sub" << false << "C:\\Up\\Sub\\"
                                      << QStringList();
  QTest::newRow("Enter on a folder") << int(Qt::Key_Enter) << "Sub" << false << "C:\\Up\\Sub\\"
                                     << QStringList();
  QTest::newRow("on a file") << int(Qt::Key_Return) << "same.txt" << false << "C:\\Up\\"
                             << QStringList();
  QTest::newRow("on a folder removed meanwhile")
      << int(Qt::Key_Return) << "Sub" << true << "C:\\Up\\" << QStringList{"内部論理エラー"};
}

void KeyboardTest::enterDescendsLikeADoubleClick() {
  QFETCH(int, key);
  QFETCH(QString, name);
  QFETCH(bool, removeFirst);
  QFETCH(QString, folderAfter);
  QFETCH(QStringList, messages);
  Panes p;
  p.program.platform.AddFile("C:\\Up\\Sub\\inner.txt");
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  SelectWithFocus(w.ListView1, name.toStdString());
  if (removeFirst) QVERIFY(p.program.platform.Remove("C:\\Up\\Sub"));
  const Qt::KeyboardModifiers keypad =
      key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
  QTest::keyClick(w.ListView1->CurrentView(), Qt::Key(key), keypad);

  QCOMPARE(QString::fromStdString(w.PanelFolder(0)), folderAfter);
  QCOMPARE(QString::fromStdString(w.GetNodePath(w.TreeView1->Items().Selected())), folderAfter);
  QStringList shown;
  for (const auto& box : p.program.messageBoxes.shown) shown << QString::fromStdString(box.text);
  QCOMPARE(shown, messages);
  QVERIFY(w.isEnabled());
  QCOMPARE(w.ActiveControl(), w.ListView1);
  if (folderAfter.endsWith(QStringLiteral("Sub\\"))) {
    // The list keeps the focus and shows a focus entry on the new folder's first entry.
    QCOMPARE(w.ListView1->CurrentView()->currentIndex().row(), 0);
    QCOMPARE(w.ListView1->Items().Selected(), -1);
  }
}

void KeyboardTest::tabGoesRoundThePanePartsInOrder() {
  Panes p;
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  w.TreeView1->setFocus(Qt::OtherFocusReason);
  QTRY_COMPARE(w.ActiveControl(), w.TreeView1);
  const QList<QWidget*> order{w.ListView1, w.ListView2, w.TreeView2, w.TreeView1};
  for (QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(w.ActiveControl(), next);
  }
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(w.ActiveControl(), *it);
  }
  // Also after a change of view style: the view shown now takes the focus.
  w.M_V_Detail2->trigger();
  w.TreeView2->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCOMPARE(QApplication::focusWidget(), w.ListView2->CurrentView());
}

void KeyboardTest::aListWithoutSelectionShowsAFocusEntry() {
  Panes p;
  QVERIFY(p.Start());
  TfrmMain& w = *p.w;
  QCOMPARE(w.ListView1->Items().Selected(), -1);
  w.TreeView1->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QAbstractItemView* view = w.ListView1->CurrentView();
  QCOMPARE(QApplication::focusWidget(), view);
  QCOMPARE(view->currentIndex().row(), 0);
  QCOMPARE(w.ListView1->Items().Selected(), -1);  // the focus entry is not selected

  QTest::keyClick(view, Qt::Key_Right);  // small icons run left to right
  QCOMPARE(view->currentIndex().row(), 1);
  QCOMPARE(w.ListView1->Items().Selected(), 1);
}

QTEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
