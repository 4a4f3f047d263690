// SPDX-License-Identifier: GPL-3.0-or-later
// FAT sticks through fusefat, whose mount source is only the driver's own name, plugged in turn
// at one folder of a private /media: the second stick is never taken for the first, so it gets
// a letter of its own and nothing on it is replaced through the folder shown for the first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "platform/posix/PosixPlatform.h"
#include "platform/posix/volumes/VolumeIdentity.h"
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

class StickSwapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    media_ = ScratchVolume::Make(Kind::Tmpfs, "/media", whyNot);
    END_TEST_UNLESS_MOUNTED(media_, whyNot);
  }
  // Makes a FAT stick with the volume id `id` at /media/STICK (mounted through fusefat).
  std::unique_ptr<ScratchVolume> MakeStick(const std::string& id) {
    std::string whyNot;
    ScratchVolume::Options options;
    options.uuid = id;
    options.sizeMiB = 8;
    auto stick = ScratchVolume::Make(Kind::Fat, "/media/STICK", whyNot, options);
    EXPECT_TRUE(stick) << whyNot;
    return stick;
  }
  static char LetterOf(const PosixPlatform& platform, const std::string& folder) {
    for (const auto& drive : platform.Drives())
      if (drive.HostFolder == folder) return drive.Letter;
    return '\0';
  }
  // The two panes as the window shows them: each list filled from its folder and marked.
  struct Panes {
    std::string upperFolder, lowerFolder;
    ListItems upper, lower;
    void Fill(PosixPlatform& platform) {
      FillFileList(platform, upperFolder, upper);
      FillFileList(platform, lowerFolder, lower);
      MarkListPair(upper, lower);
    }
    // "相手にコピー" on `name` in the upper list, as the lists show it now.
    Shown CopyTo(PosixPlatform& platform, const std::string& name) {
      for (std::size_t i = 0; i < upper.Count(); ++i)
        if (upper[i].Caption == name) upper.SetSelected(static_cast<int>(i));
      FakeMessageBox messages;
      M_P_CopyProc(platform, messages, CopyCommand::CopyTo, true,
                   PanePair{upper, lower, upperFolder, lowerFolder});
      return messages.shown;
    }
  };

  TempFolder config_;
  posixtest::ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.Path()};
  std::unique_ptr<ScratchVolume> media_;
};

TEST_F(StickSwapTest, ASecondFatStickIsNotTakenForTheFirst) {
  TempFolder home;
  WriteBytes(home / "report.txt", "report from home");
  // Stick 2 is made first, with its own report in the folder of the same name.
  auto stick2 = MakeStick("2222BBBB");
  ASSERT_TRUE(stick2);
  ::mkdir("/media/STICK/same", 0755);
  WriteBytes("/media/STICK/same/report.txt", "stick 2's report");
  ASSERT_TRUE(stick2->Unmount());

  auto stick1 = MakeStick("1111AAAA");
  ASSERT_TRUE(stick1);
  ::mkdir("/media/STICK/same", 0755);
  WriteBytes("/media/STICK/same/notes.txt", "stick 1's notes");
  WriteBytes(home / "notes.txt", "notes at home");
  PosixPlatform platform;
  ASSERT_EQ(LetterOf(platform, "/media/STICK"), 'D');
  // The stick is known by the device its driver reads, as the kernel's driver would know it.
  EXPECT_EQ(platform.Drives()[1].Identity, "uuid 1111-AAAA");
  EXPECT_EQ(platform.CheckDriveVolume("D:\\same\\"), DriveVolume::Present);
  const std::string homeFolder = *platform.DrivePath(home.Path()) + "\\";
  Panes toStick{homeFolder, "D:\\same\\", {}, {}};
  Panes fromStick{"D:\\same\\", homeFolder, {}, {}};
  toStick.Fill(platform);
  fromStick.Fill(platform);

  // D:\same\ is shown; stick 1 is pulled out and stick 2 plugged in its place before the
  // window follows: D: lists nothing, and a copy finds another volume under D: and takes or
  // writes nothing.
  ASSERT_TRUE(stick1->Unmount());
  std::string whyNot;
  ASSERT_TRUE(stick2->Mount(whyNot)) << whyNot;
  EXPECT_EQ(platform.CheckDriveVolume("D:\\same\\"), DriveVolume::Replaced);
  EXPECT_EQ(platform.FindFirst("D:\\same\\*.*", faAnyFile), nullptr);
  EXPECT_EQ(toStick.CopyTo(platform, "report.txt"),
            (Shown{{std::string(kCopyFailedMessage) +
                        "\nコピー先のドライブ D: には別のボリュームがつながっています．",
                    MB_OK}}));
  EXPECT_EQ(ReadBytes("/media/STICK/same/report.txt"), "stick 2's report");
  WriteBytes("/media/STICK/same/notes.txt", "stick 2's notes");
  EXPECT_EQ(fromStick.CopyTo(platform, "notes.txt"),
            (Shown{{std::string(kCopyFailedMessage) +
                        "\nドライブが見つかりません．取り外されたか，接続が切れています．",
                    MB_OK}}));
  EXPECT_EQ(ReadBytes(home / "notes.txt"), "notes at home");

  // Once the drive table follows, stick 2 has a letter of its own and D: names no drive.
  EXPECT_TRUE(platform.RefreshDrives());
  EXPECT_EQ(LetterOf(platform, "/media/STICK"), 'E');
  EXPECT_EQ(platform.GetDriveType("D:\\"), DRIVE_NO_ROOT_DIR);
  toStick.Fill(platform);
  EXPECT_EQ(toStick.CopyTo(platform, "report.txt"),
            (Shown{{std::string(kCopyFailedMessage) + "\nコピー先のドライブ D: がありません．",
                    MB_OK}}));
  EXPECT_EQ(ReadBytes("/media/STICK/same/report.txt"), "stick 2's report");
  {
    // The next run: stick 2 is still E:, and the folder stored for D: is on no drive.
    PosixPlatform next;
    EXPECT_EQ(LetterOf(next, "/media/STICK"), 'E');
    EXPECT_FALSE(next.HostPath("D:\\same\\"));
  }

  // Stick 1 comes back: its own letter again.
  ASSERT_TRUE(stick2->Unmount());
  ASSERT_TRUE(stick1->Mount(whyNot)) << whyNot;
  EXPECT_TRUE(platform.RefreshDrives());
  EXPECT_EQ(LetterOf(platform, "/media/STICK"), 'D');
}

// Two sticks that show one volume id at once (one made as a copy of the other): neither is
// taken for the stick that had the letter, and each is known by its mount alone.
TEST_F(StickSwapTest, TwoSticksWithOneVolumeIdAtOnceNeitherKeepsTheLetter) {
  auto first = MakeStick("3333CCCC");
  ASSERT_TRUE(first);
  {
    PosixPlatform platform;
    ASSERT_EQ(LetterOf(platform, "/media/STICK"), 'D');
  }
  std::string whyNot;
  ScratchVolume::Options options;
  options.uuid = "3333CCCC";
  options.sizeMiB = 8;
  const auto copy = ScratchVolume::Make(Kind::Fat, "/media/COPY", whyNot, options);
  ASSERT_TRUE(copy) << whyNot;
  PosixPlatform platform;
  EXPECT_EQ(LetterOf(platform, "/media/STICK"), 'E');
  EXPECT_EQ(LetterOf(platform, "/media/COPY"), 'F');
  for (const auto& drive : platform.Drives()) {
    if (drive.Letter == 'C') continue;
    EXPECT_EQ(drive.Identity.rfind("this mount ", 0), 0u) << drive.Identity;
  }
  EXPECT_EQ(platform.GetDriveType("D:\\"), DRIVE_NO_ROOT_DIR);
}

// A user who cannot see the driver of a stick (fusefat run by another user) cannot tell the
// stick by its device: it is known by its mount alone.
TEST_F(StickSwapTest, AStickWhoseDriverCannotBeSeenIsKnownByItsMountAlone) {
  auto stick = MakeStick("4444DDDD");
  ASSERT_TRUE(stick);
  MountInfoLine mount;
  for (const auto& line : ReadMountTable())
    if (line.MountPoint == "/media/STICK") mount = line;
  ASSERT_EQ(mount.FsType, "fuse.fusefat");
  EXPECT_EQ(posixtest::RunUnprivileged([&] {
              const std::string identity = VolumeIdentity(mount);
              return IsOneMountIdentity(identity) ? std::string() : "taken for " + identity;
            }),
            "");
  EXPECT_EQ(VolumeIdentity(mount), "uuid 4444-DDDD");
}

}  // namespace
}  // namespace tandrel::opstest
