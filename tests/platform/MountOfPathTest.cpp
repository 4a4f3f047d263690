// SPDX-License-Identifier: GPL-3.0-or-later
// Which mount holds a path, and the drive type of a mount.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "PosixTestSupport.h"
#include "platform/posix/volumes/MountOfPath.h"

namespace tandrel {
namespace {

using posixtest::TempFolder;

MountInfoLine Mount(unsigned major, unsigned minor, const std::string& point,
                    const std::string& type, const std::string& source = "x") {
  return MountInfoLine{major, minor, "/", point, type, source};
}

TEST(MountOfPath, ThisMachinesMountsHoldTheirFiles) {
  struct Case {
    const char* path;
    const char* mountPoint;
    const char* fsType;
  } cases[] = {
      {"/proc/self/status", "/proc", "proc"},
      {"/proc", "/proc", "proc"},
      {"/sys/kernel", "/sys", "sysfs"},
  };
  for (const auto& c : cases) {
    const auto mount = MountOfPath(c.path);
    ASSERT_TRUE(mount) << c.path;
    EXPECT_EQ(mount->MountPoint, c.mountPoint) << c.path;
    EXPECT_EQ(mount->FsType, c.fsType) << c.path;
  }
  EXPECT_EQ(MountOfPath("relative/path"), std::nullopt);
  EXPECT_EQ(MountOfPath(""), std::nullopt);
}

TEST(MountOfPath, TheDeviceChoosesAmongFoldersAbove) {
  TempFolder folder;
  ASSERT_EQ(::mkdir((folder / "inner").c_str(), 0755), 0);
  struct stat st;
  ASSERT_EQ(::stat(folder.Path().c_str(), &st), 0);
  const unsigned major = ::major(st.st_dev), minor = ::minor(st.st_dev);
  const std::vector<MountInfoLine> mounts = {
      Mount(major + 100, 0, "/", "ext4"),
      Mount(major, minor, "/", "xfs"),
      Mount(0, 999, folder.Path(), "fuse.sshfs", "me@host:"),  // another device, nearer
      Mount(major, minor, folder / "elsewhere", "vfat"),      // not above the path
  };
  // The path's own device decides, also against a nearer mount of another device.
  auto mount = MountOfPath(folder / "inner", mounts);
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->FsType, "xfs");
  // A file that is not there is looked up by its folder.
  mount = MountOfPath(folder / "inner/missing/file.txt", mounts);
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->FsType, "xfs");
  // No mount of the device: the nearest folder above.
  const std::vector<MountInfoLine> otherDevices = {Mount(major + 100, 0, "/", "ext4"),
                                                   Mount(0, 999, folder.Path(), "fuse.sshfs")};
  mount = MountOfPath(folder / "inner", otherDevices);
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->FsType, "fuse.sshfs");
  // A later mount on the same folder hides the earlier one, of the path's device or not.
  const std::vector<MountInfoLine> stacked = {Mount(major, minor, "/", "ext4"),
                                              Mount(major, minor, "/", "btrfs")};
  mount = MountOfPath(folder.Path(), stacked);
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->FsType, "btrfs");
  const std::vector<MountInfoLine> stackedOthers = {Mount(major + 100, 0, "/", "ext4"),
                                                    Mount(0, 999, folder.Path(), "fuse.sshfs"),
                                                    Mount(0, 998, folder.Path(), "tmpfs")};
  mount = MountOfPath(folder / "inner", stackedOthers);
  ASSERT_TRUE(mount);
  EXPECT_EQ(mount->FsType, "tmpfs");
  EXPECT_EQ(MountOfPath(folder.Path(), {}), std::nullopt);
}

TEST(MountOfPath, DriveTypeOfAMountWhereverItIs) {
  const auto removable = [](unsigned major, unsigned) { return major == 8; };
  struct Case {
    MountInfoLine mount;
    unsigned type;
  } cases[] = {
      {Mount(0, 50, "/home/anna/net", "fuse.sshfs", "anna@server:"), DRIVE_REMOTE},
      {Mount(0, 51, "/home/anna/share", "cifs", "//srv/share"), DRIVE_REMOTE},
      {Mount(0, 52, "/home/anna/nfs", "nfs4", "srv:/x"), DRIVE_REMOTE},
      {Mount(8, 17, "/home/anna/stick", "vfat", "/dev/sdb1"), DRIVE_REMOVABLE},
      {Mount(8, 18, "/home/anna/ntfs", "fuseblk", "/dev/sdb2"), DRIVE_REMOVABLE},
      {Mount(254, 0, "/", "ext4", "/dev/vda"), DRIVE_FIXED},
      {Mount(0, 40, "/tmp", "tmpfs", "tmpfs"), DRIVE_RAMDISK},
      {Mount(11, 0, "/home/anna/cd", "iso9660", "/dev/sr0"), DRIVE_CDROM},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DriveTypeOfMount(c.mount, removable), c.type) << c.mount.MountPoint;
}

}  // namespace
}  // namespace tandrel
