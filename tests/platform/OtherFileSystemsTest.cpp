// SPDX-License-Identifier: GPL-3.0-or-later
// The platform on the file systems a user's sticks and shares carry, each made and mounted for
// real: a file written there is listed with its size, and a copy onto it arrives whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/posix/PosixPlatform.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel::posixtest {
namespace {

using Kind = ScratchVolume::Kind;

struct VolumeCase {
  const char* name;
  Kind kind;
};

class OtherFileSystemsTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(OtherFileSystemsTest, ListsAndTakesACopy) {
  TempFolder home;
  std::string whyNot;
  const auto volume = ScratchVolume::Make(GetParam().kind, home / "stick", whyNot);
  if (!volume) {
    if (MountsMustWork()) FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
  }
  WriteBytes(home / "report.txt", std::string(100000, 'r'));
  PosixPlatform platform({{'C', home.Path(), DRIVE_FIXED}, {'D', volume->MountPoint(), DRIVE_REMOVABLE}});

  ASSERT_TRUE(platform.CopyFile("C:\\report.txt", "D:\\report.txt"));
  EXPECT_EQ(ReadBytes(volume->MountPoint() + "/report.txt"), std::string(100000, 'r'));

  const auto search = platform.FindFirst("D:\\*.*", faAnyFile);
  ASSERT_NE(search, nullptr);
  SearchRec rec;
  std::vector<std::string> names;
  while (search->FindNext(rec)) {
    names.push_back(rec.Name);
    if (rec.Name == "report.txt") {
      EXPECT_EQ(rec.Size, 100000);
    }
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "report.txt"), names.end());
}

INSTANTIATE_TEST_SUITE_P(Volumes, OtherFileSystemsTest,
                         ::testing::Values(VolumeCase{"ext4", Kind::Ext4},
                                           VolumeCase{"exfat", Kind::Exfat},
                                           VolumeCase{"ntfs", Kind::Ntfs},
                                           VolumeCase{"fat", Kind::Fat},
                                           VolumeCase{"tmpfs", Kind::Tmpfs}),
                         [](const auto& volumeCase) { return std::string(volumeCase.param.name); });

// A share of a folder of this machine, through sshfs to a server the test starts.
TEST(OtherFileSystemsShareTest, ListsAndTakesACopy) {
  TempFolder home;
  TempFolder served;
  std::string whyNot;
  const auto server = ScratchSshServer::Start(whyNot);
  if (!server || !server->MountSshfs(served.Path(), home / "net", whyNot)) {
    if (MountsMustWork()) FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
  }
  WriteBytes(home / "report.txt", "from home");
  PosixPlatform platform({{'C', home.Path(), DRIVE_FIXED}, {'D', home / "net", DRIVE_REMOTE}});

  ASSERT_TRUE(platform.CopyFile("C:\\report.txt", "D:\\report.txt"));
  EXPECT_EQ(ReadBytes(served / "report.txt"), "from home");
  SearchRec details;
  ASSERT_TRUE(platform.GetFileDetails("D:\\report.txt", details));
  EXPECT_EQ(details.Size, 9);
}

}  // namespace
}  // namespace tandrel::posixtest
