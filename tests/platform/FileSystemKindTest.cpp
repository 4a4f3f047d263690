// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/volumes/FileSystemKind.h"

#include <gtest/gtest.h>

#include "platform/posix/files/CopyFailureLog.h"

namespace tandrel {
namespace {

// The FAT types the kernel mounts itself leave the third flag unset, while those served through
// FUSE set it: vfat gives {true, false}, fuseblk.vfat {true, false, true}. exFAT does not count as
// FAT here, and a bare fuseblk, which does not say what the device holds, sets no flag.
TEST(FileSystemKindTest, TheMountTypeTellsFatTimesNetworksAndStampedMoves) {
  const struct Case {
    const char* type;
    FileSystemKind kind;
  } cases[] = {
      {"vfat", {true, false}},         {"msdos", {true, false}},
      {"fuse.fusefat", {true, false, true}}, {"fuseblk.vfat", {true, false, true}},
      {"exfat", {false, false}},       {"fuse.exfat", {false, false}},
      {"fuseblk", {false, false}},     {"ntfs3", {false, false}},
      {"ext4", {false, false}},        {"fuse.sshfs", {false, true}},
      {"nfs4", {false, true}},         {"cifs", {false, true}},
      {"fat", {false, false}},  // not a FUSE driver's name: no such kernel type
  };
  for (const Case& c : cases) EXPECT_EQ(FileSystemKindOfType(c.type), c.kind) << c.type;
}

TEST(FileSystemKindTest, ErrorNumbersGiveTheCauseInTheUsersTerms) {
  EXPECT_EQ(posix::CauseOfError(ENOSPC, "/", false), CopyFailureCause::NoSpace);
  EXPECT_EQ(posix::CauseOfError(EDQUOT, "/", false), CopyFailureCause::NoSpace);
  EXPECT_EQ(posix::CauseOfError(EROFS, "/", false), CopyFailureCause::ReadOnlyFileSystem);
  // EINVAL alone does not settle the cause: the last argument decides between NameRefused and
  // Unknown.
  EXPECT_EQ(posix::CauseOfError(EINVAL, "/", true), CopyFailureCause::NameRefused);
  EXPECT_EQ(posix::CauseOfError(EINVAL, "/", false), CopyFailureCause::Unknown);
  EXPECT_EQ(posix::CauseOfError(ENOTCONN, "/", false), CopyFailureCause::DriveGone);
  // EIO means a lost drive only when the folder cannot be found; for the root, which is there, the
  // cause stays Unknown.
  EXPECT_EQ(posix::CauseOfError(EIO, "/no/such/folder/here", false), CopyFailureCause::DriveGone);
  EXPECT_EQ(posix::CauseOfError(EIO, "/", false), CopyFailureCause::Unknown);
  EXPECT_TRUE(posix::HasWindowsForbiddenCharacter("what?.txt"));
  EXPECT_TRUE(posix::HasWindowsForbiddenCharacter("a:b.txt"));
  // Letters beyond ASCII and spaces do not count as forbidden.
  EXPECT_FALSE(posix::HasWindowsForbiddenCharacter("Ä .txt"));
}

}  // namespace
}  // namespace tandrel
