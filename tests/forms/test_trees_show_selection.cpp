// SPDX-License-Identifier: GPL-3.0-or-later
// Both trees show their selected folder: after the start, which restores the stored folders
// into a window of a stored size, and after every selection the program makes (a double click
// on a folder of a list, walking both panes down or up), the selected node lies inside the
// tree's viewport. The folders sit among 40 siblings, so a tree has to scroll to show them.
#include <QScrollBar>
#include <QTest>

#include "settings/Settings.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

// C:\Many\F00 .. F39, each with the folder Inner, and a file in each so the lists are not empty.
void AddManyFolders(FakePlatform& platform) {
  for (int i = 0; i < 40; ++i) {
    const std::string folder = "C:\\Many\\F" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    platform.AddFolder(folder + "\\Inner");
    platform.AddFile(folder + "\\note.txt", 10);
  }
}

// A stored window of 640 by 480 with a low upper pane, so the upper tree is short.
void StoreWindow(FakePlatform& platform) {
  WindowPlacement placement;
  placement.showCmd = SW_SHOWNORMAL;
  placement.left = 100;
  placement.top = 50;
  placement.right = 740;
  placement.bottom = 530;
  auto& key = platform.registry[kSettingsKey];
  key["WndPlace"] = RegValue{REG_BINARY, EncodePlacement(placement)};
  std::string height(4, '\0');
  height[0] = static_cast<char>(150);
  key["Height1"] = RegValue{REG_DWORD, height};
}

// Where the selected node lies against the viewport, for a failure message.
QString Where(TTreeView* tree) {
  const QModelIndex index = tree->NodeModel()->IndexOf(tree->Items().Selected());
  const QRect rect = tree->visualRect(index);
  return QStringLiteral("%1: node %2,%3 %4x%5 in viewport %6x%7")
      .arg(tree->objectName())
      .arg(rect.x())
      .arg(rect.y())
      .arg(rect.width())
      .arg(rect.height())
      .arg(tree->viewport()->width())
      .arg(tree->viewport()->height());
}

bool ShowsSelected(TTreeView* tree) {
  const TTreeNode* selected = tree->Items().Selected();
  if (!selected) return false;
  const QRect rect = tree->visualRect(tree->NodeModel()->IndexOf(selected));
  return rect.isValid() && tree->viewport()->rect().contains(rect.topLeft()) &&
         rect.bottom() <= tree->viewport()->rect().bottom();
}

// Waits until the tree shows its selected node, as far as the window settles.
bool WaitShown(TTreeView* tree) {
  return QTest::qWaitFor([tree] { return ShowsSelected(tree); }, 3000);
}

}  // namespace

class TreesShowSelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void startShowsBothSelectedFolders();
  void programSelectionsComeIntoView_data();
  void programSelectionsComeIntoView();
};

void TreesShowSelectionTest::startShowsBothSelectedFolders() {
  ProgramFixture program;
  AddManyFolders(program.platform);
  StoreWindow(program.platform);
  StoreFolders(program.platform, "C:\\Many\\F30\\", "C:\\Many\\F37\\");
  QVERIFY(program.Start());
  TfrmMain& w = program.Main();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  for (TTreeView* tree : {w.TreeView1, w.TreeView2}) {
    QVERIFY(tree->Items().Selected());
    // The tree is too short for the 40 siblings, so it had to scroll.
    QVERIFY(tree->verticalScrollBar()->maximum() > 0);
    QVERIFY2(WaitShown(tree), qPrintable(Where(tree)));
  }
}

void TreesShowSelectionTest::programSelectionsComeIntoView_data() {
  QTest::addColumn<QString>("gesture");
  QTest::newRow("double click in the upper list") << "double click";
  QTest::newRow("Ctrl+Enter walks both down") << "both down";
  QTest::newRow("Ctrl+Backspace walks both up") << "both up";
}

void TreesShowSelectionTest::programSelectionsComeIntoView() {
  QFETCH(QString, gesture);
  ProgramFixture program;
  AddManyFolders(program.platform);
  StoreWindow(program.platform);
  const bool up = gesture == QLatin1String("both up");
  if (up)
    StoreFolders(program.platform, "C:\\Many\\F39\\Inner\\", "C:\\Many\\F38\\Inner\\");
  else
    StoreFolders(program.platform, "C:\\Many\\", "C:\\Many\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  // The trees are scrolled to their tops first, away from where the selection will go.
  for (TTreeView* tree : {w.TreeView1, w.TreeView2}) tree->verticalScrollBar()->setValue(0);

  TListView* list = w.ListView1;
  list->setFocus();
  if (up) {
    QTest::keyClick(list->CurrentView(), Qt::Key_Backspace, Qt::ControlModifier);
  } else {
    const int row = RowNamed(list->Items(), "F36");
    QVERIFY(row >= 0);
    list->Items().SetSelected(row);
    if (gesture == QLatin1String("double click"))
      MouseDoubleClick(list->CurrentView()->viewport(), Qt::LeftButton,
                       EntryCentre(list->CurrentView(), row));
    else
      QTest::keyClick(list->CurrentView(), Qt::Key_Return, Qt::ControlModifier);
  }
  QCOMPARE(w.PanelFolder(0), std::string(up ? "C:\\Many\\F39\\" : "C:\\Many\\F36\\"));
  QVERIFY2(WaitShown(w.TreeView1), qPrintable(Where(w.TreeView1)));
  if (gesture != QLatin1String("double click")) {
    QCOMPARE(w.PanelFolder(1), std::string(up ? "C:\\Many\\F38\\" : "C:\\Many\\F36\\"));
    QVERIFY2(WaitShown(w.TreeView2), qPrintable(Where(w.TreeView2)));
  }
}

QTEST_MAIN(TreesShowSelectionTest)
#include "test_trees_show_selection.moc"
