// SPDX-License-Identifier: GPL-3.0-or-later
// Volumes that come and go while the window is open: a new drive appears in both trees at its
// place, open nodes and selections stay; a drive whose volume goes stays as a node without a
// medium and its pane's list is empty until the volume is back.
#include <QMessageBox>
#include <QTest>

#include "forms/MainFrm.h"
#include "tests/fake/FakePlatform.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

constexpr int kFollowMs = 5000;

std::vector<std::string> RootTexts(TreeNodes& nodes) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < nodes.RootCount(); ++i) texts.push_back(nodes.Root(i)->Text());
  return texts;
}

TTreeNode* Root(TreeNodes& nodes, const std::string& text) {
  for (std::size_t i = 0; i < nodes.RootCount(); ++i)
    if (nodes.Root(i)->Text() == text) return nodes.Root(i);
  return nullptr;
}

}  // namespace

class DrivesFollowTest : public QObject {
  Q_OBJECT

 private slots:
  void aVolumeMountedWhileRunningGetsItsNodeInBothTrees();
  void aVolumeThatGoesLeavesANodeWithoutMediumAndAnEmptyList();
  void noChangeWhileACommandRuns();
};

void DrivesFollowTest::aVolumeMountedWhileRunningGetsItsNodeInBothTrees() {
  ProgramFixture program;
  StoreFolders(program.platform, "C:\\Work\\Docs\\", "E:\\Share\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  TTreeNode* upperSelected = w.TreeView1->Items().Selected();
  TTreeNode* lowerSelected = w.TreeView2->Items().Selected();
  QVERIFY(upperSelected && lowerSelected);
  TTreeNode* work = upperSelected->Parent();
  const QModelIndex workIndex = w.TreeView1->NodeModel()->IndexOf(work);
  QVERIFY(w.TreeView1->isExpanded(workIndex));
  const std::size_t imagesBefore = w.ImageList1.Count();

  program.platform.AddDrive('F', DRIVE_REMOVABLE);
  program.platform.AddFolder("F:\\Photos");
  program.platform.AddDrive('B', DRIVE_REMOTE);
  QTRY_COMPARE_WITH_TIMEOUT(RootTexts(w.TreeView2->Items()),
                            (std::vector<std::string>{"B:", "C:", "D:", "E:", "F:"}), kFollowMs);
  QCOMPARE(RootTexts(w.TreeView1->Items()),
           (std::vector<std::string>{"B:", "C:", "D:", "E:", "F:"}));
  for (auto [tree, images] : {std::pair{w.TreeView1, &w.ImageList1}, std::pair{w.TreeView2, &w.ImageList2}}) {
    TTreeNode* f = Root(tree->Items(), "F:");
    QCOMPARE(f->Count(), std::size_t(1));  // its placeholder
    QVERIFY(f->Item(0)->Text().empty());
    QVERIFY(!f->Expanded());
    QVERIFY(f->ImageIndex() >= int(imagesBefore));
    QVERIFY(f->ImageIndex() < int(images->Count()));
    QCOMPARE(Root(tree->Items(), "C:")->ImageIndex(), 2);  // the old pictures stay
  }
  QCOMPARE(w.ImageList1.Count(), imagesBefore + 2);
  // Nothing else moved: the same nodes selected, the open ones open, the same folders shown.
  QCOMPARE(w.TreeView1->Items().Selected(), upperSelected);
  QCOMPARE(w.TreeView2->Items().Selected(), lowerSelected);
  QVERIFY(w.TreeView1->isExpanded(w.TreeView1->NodeModel()->IndexOf(work)));
  QCOMPARE(w.PanelFolder(0), std::string("C:\\Work\\Docs\\"));
  QCOMPARE(w.PanelFolder(1), std::string("E:\\Share\\"));
  // The new drive opens like any other.
  TTreeNode* f = Root(w.TreeView1->Items(), "F:");
  QVERIFY(w.TreeView1->Items().Expand(f));
  QCOMPARE(f->Count(), std::size_t(1));
  QCOMPARE(f->Item(0)->Text(), std::string("Photos"));
}

void DrivesFollowTest::aVolumeThatGoesLeavesANodeWithoutMediumAndAnEmptyList() {
  ProgramFixture program;
  StoreFolders(program.platform, "C:\\Work\\", "E:\\Share\\");
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  QCOMPARE(w.ListView2->Items().Count(), std::size_t(1));  // Docs
  TTreeNode* lowerSelected = w.TreeView2->Items().Selected();

  program.platform.UnplugDrive('E');
  QTRY_COMPARE_WITH_TIMEOUT(w.ListView2->Items().Count(), std::size_t(0), kFollowMs);
  QCOMPARE(RootTexts(w.TreeView2->Items()), (std::vector<std::string>{"C:", "D:", "E:"}));
  QCOMPARE(w.TreeView2->Items().Selected(), lowerSelected);
  QCOMPARE(w.PanelFolder(1), std::string("E:\\Share\\"));
  QCOMPARE(w.ListView1->Items().Count(), std::size_t(3));  // the upper pane as it was
  // Opening the drive finds nothing: it stays closed and loses its button.
  TTreeNode* e = Root(w.TreeView1->Items(), "E:");
  QVERIFY(!w.TreeView1->Items().Expand(e));
  QVERIFY(!e->HasChildren());

  // Back again: the list shows the folder, and the drive can be opened again.
  program.platform.PlugDrive('E');
  QTRY_COMPARE_WITH_TIMEOUT(w.ListView2->Items().Count(), std::size_t(1), kFollowMs);
  QVERIFY(e->HasChildren());
  QVERIFY(w.TreeView1->Items().Expand(e));
  QCOMPARE(e->Item(0)->Text(), std::string("Share"));
}

void DrivesFollowTest::noChangeWhileACommandRuns() {
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmMain& w = program.Main();
  // The window is busy (a modal dialog): the new drive waits for it.
  bool sawPending = false;
  WhenModal([&](QWidget* dialog) {
    program.platform.AddDrive('G', DRIVE_FIXED);
    QTRY_VERIFY_WITH_TIMEOUT(w.DrivesPending(), kFollowMs);
    sawPending = w.TreeView1->Items().RootCount() == 3;
    dialog->close();
  });
  QMessageBox box(&w);
  box.setText(QStringLiteral("busy"));
  box.exec();
  QVERIFY(sawPending);
  QTRY_COMPARE_WITH_TIMEOUT(w.TreeView1->Items().RootCount(), std::size_t(4), kFollowMs);
  QVERIFY(!w.DrivesPending());
}

QTEST_MAIN(DrivesFollowTest)
#include "test_drives_follow.moc"
