// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/volumes/FileSystemKind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/files/FileUtil.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {

namespace {

constexpr unsigned long kMsdosMagic = 0x4d44;
constexpr unsigned long kFuseMagic = 0x65735546;
constexpr unsigned long kNfsMagic = 0x6969;
constexpr unsigned long kCifsMagic = 0xFF534D42;
constexpr unsigned long kSmb2Magic = 0xFE534D42;
constexpr unsigned long kSmbMagic = 0x517B;
constexpr unsigned long kV9fsMagic = 0x01021997;
constexpr unsigned long kCephMagic = 0x00C36400;
constexpr unsigned long kAfsMagic = 0x5346414F;
constexpr unsigned long kKafsMagic = 0x6B414653;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The mount table's type of the file system with this device number; empty when none is
// listed. The newest mount of the device comes last in the table.
std::string MountTypeOfDevice(dev_t device) {
  std::string type;
  for (const MountInfoLine& mount : ReadMountTable())
    if (mount.Major == major(device) && mount.Minor == minor(device)) type = mount.FsType;
  return type;
}

}  // namespace

FileSystemKind FileSystemKindOfType(const std::string& fsType) {
  FileSystemKind kind;
  // FUSE drivers show as "fuse.<name>" or "fuseblk.<name>": the name says what they serve.
  std::string driver = fsType;
  for (const char* prefix : {"fuse.", "fuseblk."})
    if (driver.rfind(prefix, 0) == 0) driver.erase(0, std::string(prefix).size());
  kind.fatTimes = fsType == "vfat" || fsType == "msdos" || fsType == "umsdos" ||
                  (driver != fsType && EndsWith(driver, "fat") && !EndsWith(driver, "exfat"));
  kind.network = DriveTypeOfFsType(fsType) == DRIVE_REMOTE;
  kind.movesStampTime = kind.fatTimes && driver != fsType;
  return kind;
}

FileSystemKind FileSystemKindOfPath(const std::string& hostPath) {
  struct stat st;
  struct statfs fs;
  if (::stat(hostPath.c_str(), &st) != 0 || ::statfs(hostPath.c_str(), &fs) != 0) {
    std::string folder, name;
    posix::SplitHostPath(hostPath, folder, name);
    if (folder == hostPath || ::stat(folder.c_str(), &st) != 0 ||
        ::statfs(folder.c_str(), &fs) != 0)
      return {};
  }
  switch (static_cast<unsigned long>(fs.f_type)) {
    case kMsdosMagic:
      return FileSystemKind{true, false};
    case kNfsMagic:
    case kCifsMagic:
    case kSmb2Magic:
    case kSmbMagic:
    case kV9fsMagic:
    case kCephMagic:
    case kAfsMagic:
    case kKafsMagic:
      return FileSystemKind{false, true};
    case kFuseMagic:
      // A FUSE driver may serve anything: only the mount table tells which.
      return FileSystemKindOfType(MountTypeOfDevice(st.st_dev));
    default:
      return {};
  }
}

}  // namespace tandrel
