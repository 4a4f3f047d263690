// SPDX-License-Identifier: GPL-3.0-or-later
// Two folders known by what they are on the disk, not by how they are named: the same folder
// through a link, another drive letter or a bind mount is the same; a folder inside another,
// however reached, is inside it; folders of similar names lie apart.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "platform/posix/PosixPlatform.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel {
namespace {

using posixtest::MakeFolders;
using posixtest::TempFolder;

TEST(FolderOverlapTest, FoldersAreKnownByWhatTheyAreNotByTheirNames) {
  TempFolder temp;
  MakeFolders(temp / "up/sub/deeper");
  MakeFolders(temp / "upper");
  MakeFolders(temp / "other");
  ASSERT_EQ(::symlink("up", (temp / "link-to-up").c_str()), 0);
  ASSERT_EQ(::symlink("up/sub", (temp / "link-to-sub").c_str()), 0);
  ASSERT_EQ(::symlink("../..", (temp / "up/sub/back-up").c_str()), 0);
  // D: is the folder up of C: by another name.
  PosixPlatform platform({{'C', temp.Path(), DRIVE_FIXED}, {'D', temp / "up", DRIVE_FIXED}});
  const struct {
    const char* first;
    const char* second;
    FolderOverlap overlap;
  } cases[] = {
      {"C:\\up\\", "C:\\up\\", FolderOverlap::Same},
      {"C:\\up\\", "C:\\other\\", FolderOverlap::Apart},
      {"C:\\up\\", "C:\\upper\\", FolderOverlap::Apart},
      {"C:\\up\\", "C:\\up\\sub\\deeper\\", FolderOverlap::SecondInside},
      {"C:\\up\\sub\\", "C:\\up\\", FolderOverlap::FirstInside},
      {"C:\\", "C:\\up\\", FolderOverlap::SecondInside},
      {"C:\\link-to-up\\", "C:\\up\\", FolderOverlap::Same},
      {"C:\\link-to-sub\\deeper\\", "C:\\up\\", FolderOverlap::FirstInside},
      {"C:\\up\\sub\\back-up\\", "C:\\up\\sub\\", FolderOverlap::SecondInside},
      {"D:\\", "C:\\up\\", FolderOverlap::Same},
      {"D:\\sub\\", "C:\\", FolderOverlap::FirstInside},
      {"C:\\other\\", "D:\\", FolderOverlap::Apart},
      {"C:\\up\\", "C:\\missing\\", FolderOverlap::Apart},
      {"C:\\up\\", "Z:\\", FolderOverlap::Apart},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform.FoldersOverlap(c.first, c.second), c.overlap)
        << c.first << " against " << c.second;
}

TEST(FolderOverlapTest, AFolderMountedElsewhereIsStillItself) {
  if (!posixtest::MountTrouble().empty()) {
    if (posixtest::MountsMustWork()) FAIL() << posixtest::MountTrouble();
    GTEST_SKIP() << posixtest::MountTrouble();
  }
  TempFolder temp;
  MakeFolders(temp / "up/sub");
  MakeFolders(temp / "bound");
  if (::mount((temp / "up").c_str(), (temp / "bound").c_str(), nullptr, MS_BIND, nullptr) != 0) {
    if (posixtest::MountsMustWork()) FAIL() << "bind mount";
    GTEST_SKIP() << "no bind mount here";
  }
  PosixPlatform platform({{'C', temp.Path(), DRIVE_FIXED}});
  EXPECT_EQ(platform.FoldersOverlap("C:\\bound\\", "C:\\up\\"), FolderOverlap::Same);
  EXPECT_EQ(platform.FoldersOverlap("C:\\up\\", "C:\\bound\\sub\\"), FolderOverlap::SecondInside);
  ::umount2((temp / "bound").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace tandrel
