// SPDX-License-Identifier: GPL-3.0-or-later
// The marks and the copy commands between a folder at home and a stick whose file system folds
// case (exFAT through exfat-fuse, FAT through fusefat), made and mounted for real, with the
// real trash: names that the stick takes for one are namesakes, each copy replaces the file the
// name reaches and sends that file to the trash, and a file no list showed as the target is
// never replaced. On file systems that tell case apart the marks stay as they always were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/posix/PosixPlatform.h"
#include "tests/ops/RealOpsFixture.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel::opstest {
namespace {

using posixtest::ReadBytes;
using posixtest::ScratchVolume;
using posixtest::WriteBytes;
using Kind = ScratchVolume::Kind;
using Shown = std::vector<FakeMessageBox::Shown>;
using Names = std::vector<std::string>;

// The names of a folder that are not hidden (a trash folder may sit on the stick) nor ext4's
// lost+found, sorted.
Names VisibleNames(const std::string& folder) {
  Names names;
  for (const std::string& name : posixtest::FolderNames(folder))
    if (name[0] != '.' && name != "lost+found") names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// The contents of every file in the trash of the test's home and in the stick's own trash.
std::vector<std::string> TrashedContents(const std::string& stick) {
  std::vector<std::string> contents;
  for (const std::string& files :
       {TestHome() + "/data/Trash/files", stick + "/.Trash-" + std::to_string(::getuid()) + "/files",
        stick + "/.Trash/" + std::to_string(::getuid()) + "/files"})
    for (const std::string& name : posixtest::FolderNames(files))
      if (const auto bytes = ReadBytes(files + "/" + name)) contents.push_back(*bytes);
  return contents;
}

bool InTrash(const std::string& stick, const std::string& contents) {
  const auto all = TrashedContents(stick);
  return std::find(all.begin(), all.end(), contents) != all.end();
}

// The upper pane at home (C:), the lower one on the stick (D:). The stick is a fixed disk here
// (an external drive), so that the trash commands take it.
class Panes {
 public:
  Panes(const std::string& home, const std::string& stick)
      : platform_({{'C', home, DRIVE_FIXED}, {'D', stick, DRIVE_FIXED}}) {}

  void Refill() {
    FillFileList(platform_, folder1_, upper_);
    FillFileList(platform_, folder2_, lower_);
    MarkListPair(upper_, lower_);
  }
  static int MarkOf(const ListItems& list, const std::string& name) {
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list[i].Caption == name) return list[i].ImageIndex;
    return -1;
  }
  Shown Run(CopyCommand command, bool upperActs, const std::string& name) {
    FakeMessageBox messages;
    ListItems& acting = upperActs ? upper_ : lower_;
    for (std::size_t i = 0; i < acting.Count(); ++i)
      if (acting[i].Caption == name) acting.SetSelected(static_cast<int>(i));
    M_P_CopyProc(platform_, messages, command, upperActs, PanePair{upper_, lower_, folder1_, folder2_});
    return messages.shown;
  }

  PosixPlatform platform_;
  ListItems upper_, lower_;
  std::string folder1_ = "C:\\", folder2_ = "D:\\";
};

struct StickCase {
  const char* title;
  Kind kind;
  const char* homeName;   // the name at home
  const char* stickName;  // the stick's name, the same but for case
};

class FoldedNamesOnSticksTest : public ::testing::TestWithParam<StickCase> {};

TEST_P(FoldedNamesOnSticksTest, EachCopyInEachDirectionActsOnTheFileTheNameReaches) {
  const StickCase& stick = GetParam();
  const std::string home = TestHome() + "/folded-" + stick.title;
  posixtest::RemoveTree(home);
  posixtest::MakeFolders(home + "/home");
  MAKE_SCRATCH_VOLUME(volume, stick.kind, home + "/stick");
  const std::string atHome = home + "/home/" + stick.homeName;
  const std::string onStick = volume->MountPoint() + "/" + stick.stickName;

  const struct {
    const char* title;
    CopyCommand command;
    bool fromHome;  // home is newer and acts; else the stick is newer and acts
    bool trashFirst;
  } cases[] = {
      {"to the stick", CopyCommand::CopyTo, true, false},
      {"to the stick, the old file to the trash", CopyCommand::CopyTo2, true, true},
      {"to home", CopyCommand::CopyTo, false, false},
      {"to home, the old file to the trash", CopyCommand::CopyTo2, false, true},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string tag = std::to_string(++round) + " " + c.title;
    ::unlink(atHome.c_str());
    ::unlink(onStick.c_str());
    const std::string newer = "newer " + tag, older = "older " + tag;
    WriteBytes(atHome, c.fromHome ? newer : older);
    SetTimes(atHome, c.fromHome ? 1700000100 : 1700000000, 0);
    WriteBytes(onStick, c.fromHome ? older : newer);
    SetTimes(onStick, c.fromHome ? 1700000000 : 1700000100, 0);
    Panes panes(home + "/home", volume->MountPoint());
    panes.Refill();
    ASSERT_EQ(Panes::MarkOf(panes.upper_, stick.homeName), c.fromHome ? cmNewer : cmOlder);
    ASSERT_EQ(Panes::MarkOf(panes.lower_, stick.stickName), c.fromHome ? cmOlder : cmNewer);

    EXPECT_EQ(panes.Run(c.command, c.fromHome, c.fromHome ? stick.homeName : stick.stickName),
              Shown{});

    // Each side keeps its own spelling, now with the newer contents; the older contents are in
    // the real trash exactly when the command sent them there.
    EXPECT_EQ(VisibleNames(home + "/home"), Names{stick.homeName});
    EXPECT_EQ(VisibleNames(volume->MountPoint()), Names{stick.stickName});
    EXPECT_EQ(ReadBytes(atHome), newer);
    EXPECT_EQ(ReadBytes(onStick), newer);
    EXPECT_EQ(InTrash(volume->MountPoint(), older), c.trashFirst);
    EXPECT_EQ(Panes::MarkOf(panes.upper_, stick.homeName), cmSame);
    EXPECT_EQ(Panes::MarkOf(panes.lower_, stick.stickName), cmSame);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sticks, FoldedNamesOnSticksTest,
    ::testing::Values(StickCase{"exfat", Kind::Exfat, "\xC3\x84.txt", "\xC3\xA4.txt"},  // Ä ä
                      // fusefat takes no names beyond ASCII.
                      StickCase{"fat", Kind::Fat, "Report.txt", "REPORT.TXT"}),
    [](const auto& param) { return std::string(param.param.title); });

TEST(FoldedNamesOnExfatTest, AFileNoListShowedAsTheTargetIsLeftAlone) {
  const std::string home = TestHome() + "/unshown";
  posixtest::RemoveTree(home);
  posixtest::MakeFolders(home + "/home");
  MAKE_SCRATCH_VOLUME(volume, Kind::Exfat, home + "/stick");
  // At home both spellings; the stick's ä.txt is the namesake of ä.txt, so Ä.txt has none.
  WriteBytes(home + "/home/\xC3\x84.txt", "upper case at home");
  WriteBytes(home + "/home/\xC3\xA4.txt", "lower case at home");
  WriteBytes(volume->MountPoint() + "/\xC3\xA4.txt", "on the stick");
  Panes panes(home + "/home", volume->MountPoint());
  panes.Refill();
  ASSERT_EQ(Panes::MarkOf(panes.upper_, "\xC3\x84.txt"), cmNoNamesake);

  for (const CopyCommand command : {CopyCommand::CopyTo, CopyCommand::CopyTo2})
    EXPECT_EQ(panes.Run(command, true, "\xC3\x84.txt"),
              (Shown{{UnshownTargetMessage("\xC3\xA4.txt"), MB_OK}}));
  EXPECT_EQ(ReadBytes(volume->MountPoint() + "/\xC3\xA4.txt"), "on the stick");
  EXPECT_EQ(VisibleNames(volume->MountPoint()), Names{"\xC3\xA4.txt"});
  EXPECT_FALSE(InTrash(volume->MountPoint(), "on the stick"));
}

// On file systems that tell case apart the marks are as the program always made them: a-z
// fold, nothing else; a copy of Ä.txt makes a file of its own beside ä.txt.
TEST(FoldedNamesOnExfatTest, OnExt4AndTmpfsOnlyTheLettersAToZFold) {
  const std::string home = TestHome() + "/sensitive";
  posixtest::RemoveTree(home);
  posixtest::MakeFolders(home + "/home");
  for (const Kind kind : {Kind::Ext4, Kind::Tmpfs}) {
    MAKE_SCRATCH_VOLUME(volume, kind, home + "/disk");
    WriteBytes(home + "/home/a.txt", "a");
    WriteBytes(home + "/home/\xC3\x84.txt", "upper");
    WriteBytes(volume->MountPoint() + "/A.TXT", "A");
    WriteBytes(volume->MountPoint() + "/\xC3\xA4.txt", "lower");
    for (const std::string& path : {home + "/home/a.txt", volume->MountPoint() + "/A.TXT",
                                    home + "/home/\xC3\x84.txt", volume->MountPoint() + "/\xC3\xA4.txt"})
      SetTimes(path, 1700000000, 0);
    Panes panes(home + "/home", volume->MountPoint());
    panes.Refill();
    EXPECT_EQ(Panes::MarkOf(panes.upper_, "a.txt"), cmSame);
    EXPECT_EQ(Panes::MarkOf(panes.lower_, "A.TXT"), cmSame);
    EXPECT_EQ(Panes::MarkOf(panes.upper_, "\xC3\x84.txt"), cmNoNamesake);
    EXPECT_EQ(Panes::MarkOf(panes.lower_, "\xC3\xA4.txt"), cmNoNamesake);

    EXPECT_EQ(panes.Run(CopyCommand::CopyTo, true, "\xC3\x84.txt"), Shown{});
    EXPECT_EQ(VisibleNames(volume->MountPoint()),
              (Names{"A.TXT", "\xC3\x84.txt", "\xC3\xA4.txt"}));
    EXPECT_EQ(ReadBytes(volume->MountPoint() + "/\xC3\xA4.txt"), "lower");
    posixtest::RemoveTree(home + "/home/a.txt");
  }
}

}  // namespace
}  // namespace tandrel::opstest
