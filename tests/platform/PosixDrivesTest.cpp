// SPDX-License-Identifier: GPL-3.0-or-later
// Drive table, drive types and the mapping between drive paths and host paths.
#include <algorithm>
#include <optional>

#include "PosixTestSupport.h"

namespace tandrel {
namespace {

// Checks how drive letters are laid over host folders, mostly against made-up input, so that the
// results don't depend on the machine. Three tests build a platform from the table below and go
// through its two mappings, HostPath from drive to host and DrivePath back. Its folders lie inside
// one another (/, /mnt/data, /mnt/data/inner), so one host path can match several drives. Other
// tests feed mount lines through ParseMountInfo into DriveTableFromMounts, which picks the folders
// and hands out the letters. The rest check file system types, the running machine and a small
// sysfs tree.
const std::vector<DriveEntry> kDrives = {
    {'C', "/", DRIVE_FIXED},
    {'e', "/media/usb", DRIVE_REMOVABLE},  // letters are taken in either case
    {'D', "/mnt/data/", DRIVE_FIXED},      // a trailing slash is dropped
    {'F', "/mnt/data/inner", DRIVE_REMOTE},
};

TEST(PosixDrives, DriveStringsAndTypes) {
  PosixPlatform platform(kDrives, "C:\\usr\\lib");
  EXPECT_EQ(platform.GetLogicalDriveStrings(),
            (std::vector<std::string>{"C:\\", "D:\\", "E:\\", "F:\\"}));
  struct Case {
    const char* root;
    unsigned type;
  } cases[] = {
      {"C:\\", DRIVE_FIXED},  {"c:\\", DRIVE_FIXED},     {"e:\\", DRIVE_REMOVABLE},
      {"E:\\", DRIVE_REMOVABLE}, {"F:\\", DRIVE_REMOTE}, {"D:", DRIVE_FIXED},
      {"G:\\", DRIVE_NO_ROOT_DIR}, {"C:\\usr\\", DRIVE_NO_ROOT_DIR}, {"C", DRIVE_NO_ROOT_DIR},
      {"", DRIVE_NO_ROOT_DIR},   {"1:\\", DRIVE_NO_ROOT_DIR},  {"C;\\", DRIVE_NO_ROOT_DIR},
  };
  for (const auto& c : cases) EXPECT_EQ(platform.GetDriveType(c.root), c.type) << c.root;
  EXPECT_EQ(platform.GetSystemDirectory(), "C:\\usr\\lib");
}

// A path that can't be mapped gives nullopt, not a guess. Components "." and ".." are refused
// outright, not resolved, even where the result would stay on the drive, as in C:\a\..\b. A
// trailing backslash is kept as a trailing slash.
TEST(PosixDrives, DrivePathsMapToHostPaths) {
  PosixPlatform platform(kDrives);
  struct Case {
    const char* drivePath;
    std::optional<std::string> host;
  } cases[] = {
      {"C:\\", "/"},
      {"C:\\usr\\lib\\", "/usr/lib/"},
      {"c:\\usr\\lib", "/usr/lib"},
      {"D:\\", "/mnt/data/"},
      {"D:\\a b\\c.txt", "/mnt/data/a b/c.txt"},
      {"E:\\x\xEF\x81\x9Cy\\", "/media/usb/x\\y/"},  // U+F05C stands for a backslash
      {"E:\\\xEF\x81\x9C..\xEF\x81\x9C", "/media/usb/\\..\\"},
      {"C:\\a\\\\b", "/a/b"},  // an empty component adds nothing
      {"C:\\...\\", "/.../"},
      {"C:\\..\\", std::nullopt},
      {"C:\\a\\..\\b", std::nullopt},
      {"C:\\.", std::nullopt},
      {"D:\\..\\..\\etc\\passwd", std::nullopt},
      {"C:\\a/../b", std::nullopt},  // a slash inside a name would be a host separator
      {"G:\\", std::nullopt},
      {"C:", std::nullopt},
      {"C:a", std::nullopt},
      {"a\\b", std::nullopt},
      {"\\a", std::nullopt},
      {"/etc", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform.HostPath(c.drivePath), c.host) << c.drivePath;
  // The length is passed because the literal would otherwise end at its null byte. A name holding
  // one must be refused: a host call would stop there and act on /a instead.
  EXPECT_EQ(platform.HostPath(std::string("C:\\a\0b", 6)), std::nullopt);
}

// For /mnt/data/inner/z/ the folders of C, D and F all match; F's is the longest, so the result is
// F:\z\. Repeated slashes collapse, while ".." and relative paths give nullopt.
TEST(PosixDrives, HostPathsMapToTheDriveOfTheLongestFolder) {
  PosixPlatform platform(kDrives);
  struct Case {
    const char* host;
    std::optional<std::string> drivePath;
  } cases[] = {
      {"/", "C:\\"},
      {"/tmp", "C:\\tmp"},
      {"/tmp/", "C:\\tmp\\"},
      {"/mnt/data", "D:\\"},
      {"/mnt/data/x/y", "D:\\x\\y"},
      {"/mnt/data/inner/z/", "F:\\z\\"},
      {"/mnt/datax", "C:\\mnt\\datax"},  // a folder prefix only on a component boundary
      {"/media/usb/a\\b", "E:\\a\xEF\x81\x9C" "b"},
      {"//tmp//x", "C:\\tmp\\x"},
      {"/tmp/../etc", std::nullopt},
      {"tmp", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(platform.DrivePath(c.host), c.drivePath) << c.host;

  // Whatever a host name holds, it maps back to itself.
  for (const std::string name : {"a\\b", "\\", "..\\..", "x\xEF\x81\x9Dy", "q\"\n\xff"}) {
    // The name "..\.." is a single component on the host. Its backslash must become U+F05C in the
    // drive path, or the way back would see two ".." components and refuse. The last name is not
    // valid UTF-8, so bytes have to pass through unchanged.
    const auto drivePath = platform.DrivePath("/mnt/data/" + name);
    ASSERT_TRUE(drivePath) << name;
    EXPECT_EQ(platform.HostPath(*drivePath), "/mnt/data/" + name);
  }
}

TEST(PosixDrives, MountInfoLinesAreRead) {
  // The number of optional fields before the lone "-" varies (shared:12, master:3 or none), so the
  // file system type has to be found from that separator, not by counting. Octal escapes are
  // decoded in mount points: \040 is a space, \134 a backslash, \011 a tab. A backslash without
  // octal digits after it stays as it is.
  const std::string text =
      "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
      "29 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "81 29 8:17 / /media/anna/My\\040Stick rw master:3 - vfat /dev/sdb1 rw\n"
      "82 29 0:50 /sub /mnt/back\\134slash\\011tab rw - nfs4 server:/x rw\n"
      "83 29 0:51 / /mnt/no\\escape rw - tmpfs tmpfs rw\n"
      "malformed line\n"
      "84 29 0:52 / /mnt/x rw shared:4 shared:5\n";  // no separator
  const auto mounts = ParseMountInfo(text);
  // Seven lines go in; the malformed one and the one without a separator are skipped without
  // losing their neighbours, and the rest keep their order.
  ASSERT_EQ(mounts.size(), 5u);
  EXPECT_EQ(mounts[0].MountPoint, "/proc");
  EXPECT_EQ(mounts[2].MountId, 81u);
  EXPECT_EQ(mounts[1].FsType, "ext4");
  EXPECT_EQ(mounts[1].Major, 8u);
  EXPECT_EQ(mounts[1].Minor, 1u);
  EXPECT_EQ(mounts[2].MountPoint, "/media/anna/My Stick");
  EXPECT_EQ(mounts[2].FsType, "vfat");
  EXPECT_EQ(mounts[2].Minor, 17u);
  EXPECT_EQ(mounts[2].Source, "/dev/sdb1");
  EXPECT_EQ(mounts[2].Root, "/");
  EXPECT_EQ(mounts[3].MountPoint, "/mnt/back\\slash\ttab");
  EXPECT_EQ(mounts[3].FsType, "nfs4");
  EXPECT_EQ(mounts[3].Source, "server:/x");
  EXPECT_EQ(mounts[3].Root, "/sub");
  EXPECT_EQ(mounts[4].MountPoint, "/mnt/no\\escape");
}

TEST(PosixDrives, DriveTableTakesMountsBelowMntAndMedia) {
  const std::string text =
      "29 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "30 29 8:2 / /home rw - ext4 /dev/sda2 rw\n"
      "31 29 0:40 / /mnt/ram rw - tmpfs tmpfs rw\n"
      "32 29 11:0 / /media/cdrom rw - iso9660 /dev/sr0 ro\n"
      "33 29 8:17 / /media/anna/STICK rw - vfat /dev/sdb1 rw\n"
      "34 29 8:33 / /run/media/anna/Disk rw - ext4 /dev/sdc1 rw\n"
      "35 29 0:41 / /mnt/share rw - cifs //srv/share rw\n"
      "36 29 0:42 / /media/bob/Other rw - vfat /dev/sdd1 rw\n"  // another user's
      "37 29 8:3 / /mnt/deep/er rw - ext4 /dev/sda3 rw\n"      // not directly in /mnt
      "38 29 0:43 / /mnt/host rw - fuse.sshfs me@host: rw\n"
      "39 29 0:44 / /mnt/ram rw - ext4 /dev/sda4 rw\n";       // mounted over /mnt/ram
  // The callback stands in for the sysfs lookup and calls only 8:17 removable. That turns the vfat
  // stick from DRIVE_FIXED into DRIVE_REMOVABLE, while 8:33 stays fixed.
  auto table = DriveTableFromMounts(
      ParseMountInfo(text), "anna",
      [](unsigned major, unsigned minor) { return major == 8 && minor == 17; });
  // Each volume is known by its mount point here, and carries the device it was mounted from.
  ASSERT_EQ(table.size(), 7u);
  EXPECT_EQ(table[0].Identity, "");
  EXPECT_EQ(table[3].Identity, "mount point /media/anna/STICK");
  EXPECT_EQ(table[3].Major, 8u);
  EXPECT_EQ(table[3].Minor, 17u);
  // The later mount on /mnt/ram replaces the earlier one but keeps its place in the table, so the
  // folder is still D, now with ext4's fixed type instead of a RAM disk's.
  EXPECT_EQ(table[1].Minor, 44u);  // the mount on top
  // Rebuilt from letter, folder and type alone, since the expected entries carry no identity or
  // device numbers.
  for (auto& drive : table) drive = DriveEntry(drive.Letter, drive.HostFolder, drive.Type);
  const std::vector<DriveEntry> expected = {
      {'C', "/", DRIVE_FIXED},
      {'D', "/mnt/ram", DRIVE_FIXED},
      {'E', "/media/cdrom", DRIVE_CDROM},
      {'F', "/media/anna/STICK", DRIVE_REMOVABLE},
      {'G', "/run/media/anna/Disk", DRIVE_FIXED},
      {'H', "/mnt/share", DRIVE_REMOTE},
      {'I', "/mnt/host", DRIVE_REMOTE},
  };
  EXPECT_EQ(table, expected);
}

// C goes to the root even though no line here mounts it, which leaves D to Z, 23 letters, for 30
// mounts. So m0 gets D, m22 gets Z, and m23 to m29 are left out.
TEST(PosixDrives, DriveLettersEndAtZ) {
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += "1 1 0:1 / /mnt/m" + std::to_string(i) + " rw - ext4 x rw\n";
  const auto table = DriveTableFromMounts(ParseMountInfo(text), "", {});
  ASSERT_EQ(table.size(), 24u);
  EXPECT_EQ(table.back().Letter, 'Z');
  EXPECT_EQ(table.back().HostFolder, "/mnt/m22");
}

// The name of a file system alone never makes a drive removable in these cases: vfat counts as
// fixed until the device says otherwise.
TEST(PosixDrives, FileSystemTypes) {
  struct Case {
    const char* fsType;
    unsigned type;
  } cases[] = {
      {"tmpfs", DRIVE_RAMDISK}, {"ramfs", DRIVE_RAMDISK}, {"iso9660", DRIVE_CDROM},
      {"udf", DRIVE_CDROM},     {"nfs", DRIVE_REMOTE},    {"cifs", DRIVE_REMOTE},
      {"smb3", DRIVE_REMOTE},   {"9p", DRIVE_REMOTE},     {"fuse.sshfs", DRIVE_REMOTE},
      {"ext4", DRIVE_FIXED},    {"vfat", DRIVE_FIXED},    {"btrfs", DRIVE_FIXED},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveTypeOfFsType(c.fsType), c.type) << c.fsType;
}

// Without a table the platform reads the machine it runs on, so only what holds whatever is
// mounted is checked: C comes first and is the root.
TEST(PosixDrives, ThisMachineHasRootAsFixedDriveC) {
  PosixPlatform platform;
  const auto roots = platform.GetLogicalDriveStrings();
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots.front(), "C:\\");
  EXPECT_EQ(platform.GetDriveType("C:\\"), DRIVE_FIXED);
  EXPECT_EQ(platform.HostPath("C:\\"), "/");
  EXPECT_EQ(platform.GetSystemDirectory().substr(0, 3), "C:\\");
  EXPECT_EQ(platform.GetVersionPlatformId(), VER_PLATFORM_WIN32_NT);
  EXPECT_NE(CreatePosixPlatform(), nullptr);
}

}  // namespace
}  // namespace tandrel

namespace tandrel {
namespace {

TEST(PosixDrives, APartitionOfARemovableDiskIsRemovable) {
  // A small sysfs of our own: a USB disk sdb with a partition, and a fixed disk sda.
  posixtest::TempFolder sys;
  // Makes each level in turn, as mkdir creates only one. Levels that exist already, like "devices"
  // on the second call, just fail and are passed over.
  const auto makeFolders = [&](const std::string& relative) {
    std::string path = sys.Path();
    for (std::size_t start = 0; start < relative.size();) {
      // After the last slash find gives npos, which min cuts to the length. For "dev/block" the
      // ends are 3 and 9; start then becomes 10 and the loop stops.
      const std::size_t slash = std::min(relative.find('/', start), relative.size());
      path += '/';
      path.append(relative, start, slash - start);
      ::mkdir(path.c_str(), 0755);
      start = slash + 1;
    }
  };
  makeFolders("devices/usb/block/sdb/sdb1");
  makeFolders("devices/ata/block/sda/sda1");
  makeFolders("dev/block");
  posixtest::WriteBytes(sys / "devices/usb/block/sdb/removable", "1\n");
  posixtest::WriteBytes(sys / "devices/usb/block/sdb/sdb1/partition", "1\n");
  posixtest::WriteBytes(sys / "devices/ata/block/sda/removable", "0\n");
  posixtest::WriteBytes(sys / "devices/ata/block/sda/sda1/partition", "1\n");
  // Targets are relative to dev/block, so two ".." lead back to the top of the tree, as in the
  // real sysfs.
  const struct {
    const char* number;
    const char* target;
  } links[] = {
      {"8:16", "../../devices/usb/block/sdb"},
      {"8:17", "../../devices/usb/block/sdb/sdb1"},
      {"8:0", "../../devices/ata/block/sda"},
      {"8:1", "../../devices/ata/block/sda/sda1"},
  };
  for (const auto& link : links)
    ASSERT_EQ(::symlink(link.target, (sys / "dev/block/" + link.number).c_str()), 0);

  EXPECT_TRUE(SysfsBlockDeviceIsRemovable(8, 16, sys.Path()));
  // The folder of sdb1 has no "removable" file of its own; the answer has to come from the disk's
  // folder above it.
  EXPECT_TRUE(SysfsBlockDeviceIsRemovable(8, 17, sys.Path()));
  EXPECT_FALSE(SysfsBlockDeviceIsRemovable(8, 0, sys.Path()));
  EXPECT_FALSE(SysfsBlockDeviceIsRemovable(8, 1, sys.Path()));
  EXPECT_FALSE(SysfsBlockDeviceIsRemovable(9, 9, sys.Path()));  // no such device
}

}  // namespace
}  // namespace tandrel
