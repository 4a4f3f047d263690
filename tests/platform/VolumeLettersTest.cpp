// SPDX-License-Identifier: GPL-3.0-or-later
// Drive letters on real volumes: ext4 images with UUIDs of their own, mounted and unmounted
// under a private /media in the test's own order, as sticks are plugged in and pulled out.
#include <poll.h>

#include <gtest/gtest.h>

#include <map>

#include "platform/posix/PosixPlatform.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel::posixtest {
namespace {

using Kind = ScratchVolume::Kind;

const std::map<std::string, std::string> kUuids = {
    {"X", "6f1c2d3e-0000-4000-8000-00000000000a"},
    {"A", "6f1c2d3e-0000-4000-8000-00000000000b"},
    {"B", "6f1c2d3e-0000-4000-8000-00000000000c"},
    {"N", "6f1c2d3e-0000-4000-8000-00000000000d"},
};

// A private, empty /media, a folder of settings of its own, and sticks to plug in.
class VolumeLettersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    media_ = ScratchVolume::Make(Kind::Tmpfs, "/media", whyNot);
    if (!media_) {
      if (MountsMustWork()) FAIL() << whyNot;
      GTEST_SKIP() << whyNot;
    }
  }
  // Makes (the first time) and mounts the stick `name` at /media/<name>.
  ScratchVolume& Plug(const std::string& name, const std::string& at = "") {
    auto& stick = sticks_[name];
    std::string whyNot;
    if (!stick) {
      ScratchVolumeOptions options;
      options.uuid = kUuids.at(name);
      options.sizeMiB = 16;
      stick = ScratchVolume::Make(Kind::Ext4, at.empty() ? "/media/" + name : at, whyNot, options);
      EXPECT_TRUE(stick) << whyNot;
    } else {
      EXPECT_TRUE(stick->Mount(whyNot)) << whyNot;
    }
    return *stick;
  }
  void Unplug(const std::string& name) { EXPECT_TRUE(sticks_.at(name)->Unmount()); }

  // Each drive's letter by its host folder, for the drives under /media.
  static std::map<std::string, char> LettersOf(const PosixPlatform& platform) {
    std::map<std::string, char> letters;
    for (const auto& drive : platform.Drives())
      if (drive.HostFolder.rfind("/media/", 0) == 0) letters[drive.HostFolder] = drive.Letter;
    return letters;
  }

  TempFolder config_;
  ScopedEnv configHome_{"XDG_CONFIG_HOME", config_.Path()};
  std::unique_ptr<ScratchVolume> media_;
  std::map<std::string, std::unique_ptr<ScratchVolume>> sticks_;  // destroyed before /media
};

TEST_F(VolumeLettersTest, AStickKeepsItsLetterWhenAnotherIsPulledOut) {
  Plug("X");
  Plug("A");
  Plug("B");
  {
    PosixPlatform platform;
    EXPECT_EQ(LettersOf(platform), (std::map<std::string, char>{
                                       {"/media/X", 'D'}, {"/media/A", 'E'}, {"/media/B", 'F'}}));
    EXPECT_EQ(platform.Drives()[2].Identity, "uuid " + kUuids.at("A"));
  }
  WriteBytes("/media/A/report.txt", "stick A");
  WriteBytes("/media/B/report.txt", "stick B");
  Unplug("X");
  {
    // The next start: A is still E:, B still F:, and D: is no drive at all.
    PosixPlatform platform;
    EXPECT_EQ(LettersOf(platform),
              (std::map<std::string, char>{{"/media/A", 'E'}, {"/media/B", 'F'}}));
    EXPECT_EQ(platform.GetDriveType("D:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(platform.HostPath("E:\\report.txt"), "/media/A/report.txt");
    // A new stick does not take X's letter.
    Plug("N");
    EXPECT_TRUE(platform.RefreshDrives());
    EXPECT_EQ(LettersOf(platform)["/media/N"], 'G');
  }
  // X comes back, mounted last and at another folder: its own letter again.
  Unplug("A");
  Plug("X");
  Plug("A");
  PosixPlatform platform;
  EXPECT_EQ(LettersOf(platform),
            (std::map<std::string, char>{
                {"/media/X", 'D'}, {"/media/A", 'E'}, {"/media/B", 'F'}, {"/media/N", 'G'}}));
  EXPECT_EQ(platform.GetLogicalDriveStrings(),
            (std::vector<std::string>{"C:\\", "D:\\", "E:\\", "F:\\", "G:\\"}));
  EXPECT_TRUE(Exists(config_ / "Quorrin/Tandrel.drives"));
}

TEST_F(VolumeLettersTest, NothingIsWrittenIntoTheMountPointOfAStickThatHasGone) {
  TempFolder source;
  WriteBytes(source / "report.txt", "new report");
  Plug("A");
  PosixPlatform platform;
  const DriveEntry* c = &platform.Drives().front();
  ASSERT_EQ(c->Letter, 'C');
  const auto sourcePath = platform.DrivePath(source / "report.txt");
  ASSERT_TRUE(sourcePath);
  ASSERT_EQ(LettersOf(platform)["/media/A"], 'D');
  EXPECT_EQ(platform.CheckDriveVolume("D:\\"), DriveVolume::Present);
  ASSERT_TRUE(platform.CopyFile(*sourcePath, "D:\\report.txt"));

  // Pulled out; the drive table has not followed yet.
  Unplug("A");
  EXPECT_EQ(platform.CheckDriveVolume("D:\\"), DriveVolume::Gone);
  EXPECT_FALSE(platform.CopyFile(*sourcePath, "D:\\report.txt"));
  EXPECT_TRUE(FolderNames("/media/A").empty()) << "written onto the disk below the stick";
  EXPECT_EQ(platform.FindFirst("D:\\*.*", faAnyFile), nullptr);

  // Another stick in its place is not the drive's volume either.
  Plug("B", "/media/A");
  EXPECT_EQ(platform.CheckDriveVolume("D:\\"), DriveVolume::Replaced);
  EXPECT_FALSE(platform.CopyFile(*sourcePath, "D:\\report.txt"));
  EXPECT_FALSE(Exists("/media/A/report.txt"));
  Unplug("B");

  // Once the table follows, the drive is gone; when the stick is back, so is the drive.
  EXPECT_TRUE(platform.RefreshDrives());
  EXPECT_EQ(platform.CheckDriveVolume("D:\\"), DriveVolume::NoDrive);
  Plug("A");
  EXPECT_TRUE(platform.RefreshDrives());
  EXPECT_EQ(platform.CheckDriveVolume("D:\\"), DriveVolume::Present);
  EXPECT_EQ(ReadBytes("/media/A/report.txt"), "new report");
}

TEST_F(VolumeLettersTest, TheMountWatchTellsOfSticksComingAndGoing) {
  PosixPlatform platform;
  const auto watch = platform.CreateMountWatch();
  ASSERT_GE(watch->WaitDescriptor(), 0);
  EXPECT_TRUE(watch->WakesByPriority());
  EXPECT_FALSE(watch->TakeChanges());
  Plug("N");
  struct pollfd p{watch->WaitDescriptor(), POLLPRI, 0};
  EXPECT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_TRUE(watch->TakeChanges());
  EXPECT_FALSE(watch->TakeChanges());
  EXPECT_TRUE(platform.RefreshDrives());
  EXPECT_EQ(LettersOf(platform)["/media/N"], 'D');
  EXPECT_FALSE(platform.RefreshDrives());
  Unplug("N");
  EXPECT_TRUE(watch->TakeChanges());
  EXPECT_TRUE(platform.RefreshDrives());
  EXPECT_EQ(platform.GetDriveType("D:\\"), DRIVE_NO_ROOT_DIR);
}

// The drive type of a file is that of the file system it is on, wherever that is mounted.
TEST_F(VolumeLettersTest, AShareOrStickInsideAFolderOfCHasItsOwnType) {
  TempFolder home;
  std::string whyNot;
  const auto ram = ScratchVolume::Make(Kind::Tmpfs, home / "ram", whyNot);
  ASSERT_TRUE(ram) << whyNot;
  const auto server = ScratchSshServer::Start(whyNot);
  if (!server) {
    if (MountsMustWork()) FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
  }
  TempFolder served;
  ASSERT_TRUE(server->MountSshfs(served.Path(), home / "net", whyNot)) << whyNot;
  WriteBytes(served / "old.txt", "x");
  WriteBytes(home / "here.txt", "x");
  PosixPlatform platform;
  const auto at = [&](const std::string& relative) { return *platform.DrivePath(home / relative); };
  EXPECT_EQ(platform.GetDriveTypeOfPath(at("net/old.txt")), DRIVE_REMOTE);
  EXPECT_EQ(platform.GetDriveTypeOfPath(at("net/missing.txt")), DRIVE_REMOTE);
  EXPECT_EQ(platform.GetDriveTypeOfPath(at("ram/")), DRIVE_RAMDISK);
  EXPECT_EQ(platform.GetDriveTypeOfPath(at("here.txt")), DRIVE_FIXED);
  EXPECT_EQ(platform.GetDriveTypeOfPath("C:\\"), DRIVE_FIXED);
  EXPECT_EQ(platform.GetDriveTypeOfPath("Q:\\x"), DRIVE_NO_ROOT_DIR);
  EXPECT_TRUE(server->UnmountSshfs(home / "net"));
}

}  // namespace
}  // namespace tandrel::posixtest
