// SPDX-License-Identifier: GPL-3.0-or-later
// The window over this machine's drives with real sticks (ext4 images under a private /media):
// a stick plugged in while the window is open appears in both trees, one pulled out empties its
// pane's list, and a copy then writes nothing into its empty mount point.
#include <QTest>

#include "forms/MainFrm.h"
#include "forms/Startup.h"
#include "ops/CopyCommand.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/fake/FakePlatform.h"
#include "tests/forms/support/FormsTestSupport.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

using namespace tandrel;
using namespace tandrel::posixtest;
using tandrel::test::StoreFolders;

namespace {

// Runs the real program on the real platform layer, with only the message box faked, through one
// scenario whose steps build on each other. A tmpfs over /media holds the mount points, so sticks
// can come and go there. The settings and stored folders are in place before the program starts.
// The program notices mounts and unmounts in its own time, so the checks that follow one poll, up
// to this many milliseconds.
constexpr int kFollowMs = 10000;

// Compares the whole text of each top-level node, so callers pass just the first two characters of
// a drive path, the letter and colon.
bool HasRoot(TreeNodes& nodes, const std::string& text) {
  for (std::size_t i = 0; i < nodes.RootCount(); ++i)
    if (nodes.Root(i)->Text() == text) return true;
  return false;
}

}  // namespace

class VolumesWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void sticksComeAndGoWhileTheWindowIsOpen();
};

void VolumesWindowTest::sticksComeAndGoWhileTheWindowIsOpen() {
  std::string whyNot;
  // Declared before the sticks, so it is destroyed after them: both are mounted inside it.
  const auto media = ScratchVolume::Make(ScratchVolume::Kind::Tmpfs, "/media", whyNot);
  if (!media) {
    // Where mounts are required, a failed one fails the test instead of skipping it.
    if (MountsMustWork()) QFAIL(whyNot.c_str());
    QSKIP(whyNot.c_str());
  }
  ScratchVolumeOptions optionsA, optionsN;
  optionsA.uuid = "7a1c2d3e-0000-4000-8000-00000000000a";
  optionsN.uuid = "7a1c2d3e-0000-4000-8000-00000000000b";
  optionsA.sizeMiB = optionsN.sizeMiB = 16;
  const auto stickA = ScratchVolume::Make(ScratchVolume::Kind::Ext4, "/media/A", whyNot, optionsA);
  QVERIFY2(stickA, whyNot.c_str());
  WriteBytes("/media/A/report.txt", "on the stick");
  TempFolder home;
  ::mkdir((home / "Up").c_str(), 0755);
  // Same name as the file on the stick but other contents, so the later copy has a source in the
  // upper pane.
  WriteBytes(home / "Up/report.txt", "newer");
  ScopedEnv config{"XDG_CONFIG_HOME", home / "config"};

  PosixPlatform platform;
  const auto upper = platform.DrivePath(home / "Up/");
  const auto stickRoot = platform.DrivePath("/media/A/");
  QVERIFY(upper && stickRoot);
  StoreFolders(platform, *upper, *stickRoot);
  FakeMessageBox messages;
  auto windows = StartProgram(platform, messages);
  QVERIFY(windows);
  TfrmMain& w = *windows->main;
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  QCOMPARE(w.ListView2->Items().Count(), std::size_t(2));  // lost+found, report.txt
  TTreeNode* lowerSelected = w.TreeView2->Items().Selected();
  QVERIFY(lowerSelected);

  const auto stickN = ScratchVolume::Make(ScratchVolume::Kind::Ext4, "/media/N", whyNot, optionsN);
  QVERIFY2(stickN, whyNot.c_str());
  // The null check comes first because the later operands dereference the path, which is empty
  // until the new stick has a drive.
  QTRY_VERIFY_WITH_TIMEOUT(platform.DrivePath("/media/N/") != std::nullopt &&
                               HasRoot(w.TreeView1->Items(), platform.DrivePath("/media/N/")->substr(0, 2)) &&
                               HasRoot(w.TreeView2->Items(), platform.DrivePath("/media/N/")->substr(0, 2)),
                           kFollowMs);
  // Compares node pointers: the selection must still be the very same node after the new root was
  // added.
  QCOMPARE(w.TreeView2->Items().Selected(), lowerSelected);

  QVERIFY(stickA->Unmount());
  QTRY_COMPARE_WITH_TIMEOUT(w.ListView2->Items().Count(), std::size_t(0), kFollowMs);
  // The drive and the pane's folder outlive the unmount, so the copy below still aims at the
  // missing stick.
  QVERIFY(HasRoot(w.TreeView2->Items(), stickRoot->substr(0, 2)));
  QCOMPARE(w.PanelFolder(1), *stickRoot);

  // A copy to the pane whose stick has gone writes nothing onto the disk below it.
  ListItems& list1 = w.ListView1->Items();
  for (std::size_t i = 0; i < list1.Count(); ++i)
    if (list1[i].Caption == "report.txt") list1.SetSelected(static_cast<int>(i));
  const std::string folder1 = w.PanelFolder(0), folder2 = w.PanelFolder(1);
  tandrel::M_P_CopyProc(platform, messages, CopyCommand::CopyTo, true,
                        PanePair{list1, w.ListView2->Items(), folder1, folder2});
  QCOMPARE(messages.shown.size(), std::size_t(1));
  QCOMPARE(QString::fromStdString(messages.shown[0].text),
           QString::fromStdString(std::string(kCopyFailedMessage) + "\nコピー先のドライブ " +
                                  stickRoot->substr(0, 2) + " がありません．"));
  // With the stick unmounted, this path is the bare directory in the tmpfs, where a stray copy
  // would land.
  QVERIFY(FolderNames("/media/A").empty());

  // Back again: its files are listed once more.
  QVERIFY(stickA->Mount(whyNot));
  QTRY_COMPARE_WITH_TIMEOUT(w.ListView2->Items().Count(), std::size_t(2), kFollowMs);
  // Ends the program before stickN goes; being declared later, stickN would otherwise be destroyed
  // while the window is still open.
  windows.reset();
}

QTEST_MAIN(VolumesWindowTest)
#include "test_volumes_window.moc"
