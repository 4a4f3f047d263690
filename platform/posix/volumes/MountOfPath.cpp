// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/volumes/MountOfPath.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>

namespace tandrel {

namespace {

// The path with its links and "." and ".." resolved, and its device; for a path that does not
// exist, those of its nearest existing folder.
bool ResolveExisting(std::string path, std::string& resolved, struct stat& st) {
  // Climbs one folder at a time until realpath succeeds: if "/mnt/a/b" is missing, "/mnt/a/b/c" is
  // tried, then "/mnt/a/b", then "/mnt/a".
  while (true) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      resolved = real;
      std::free(real);
      return ::stat(resolved.c_str(), &st) == 0;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path == "/") return false;
    // For "/gone" the slash is at 0, and keeping one character leaves "/" instead of an empty
    // path.
    path.resize(slash == 0 ? 1 : slash);
  }
}

}  // namespace

bool FolderHolds(const std::string& folder, const std::string& path) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  // The character after the prefix must be a slash, so "/mnt/usb" does not hold "/mnt/usb2/x".
  // Apart from "/", the folder must come without a trailing slash.
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

std::optional<MountInfoLine> MountOfPath(const std::string& hostPath,
                                         const std::vector<MountInfoLine>& mounts) {
  if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
  std::string resolved;
  struct stat st{};
  if (!ResolveExisting(hostPath, resolved, st)) return std::nullopt;
  const unsigned major = ::major(st.st_dev), minor = ::minor(st.st_dev);
  // A later mount on the same folder hides the earlier one: on a tie the later line wins.
  const MountInfoLine* ofDevice = nullptr;
  const MountInfoLine* ofFolder = nullptr;
  for (const MountInfoLine& mount : mounts) {
    if (!FolderHolds(mount.MountPoint, resolved)) continue;
    if (!ofFolder || mount.MountPoint.size() >= ofFolder->MountPoint.size()) ofFolder = &mount;
    if (mount.Major == major && mount.Minor == minor &&
        (!ofDevice || mount.MountPoint.size() >= ofDevice->MountPoint.size()))
      ofDevice = &mount;
  }
  // The device decides before the folder's length. When a mount on "/mnt/a" covers an older one on
  // "/mnt/a/b", the older line is still in the table and has the longer folder, but files below
  // "/mnt/a/b" now have the device of "/mnt/a".
  if (ofDevice) return *ofDevice;
  if (ofFolder) return *ofFolder;
  return std::nullopt;
}

std::optional<MountInfoLine> MountOfPath(const std::string& hostPath) {
  return MountOfPath(hostPath, ReadMountTable());
}

unsigned DriveTypeOfMount(const MountInfoLine& mount, const RemovableQuery& isRemovable) {
  unsigned type = DriveTypeOfFsType(mount.FsType);
  // Major number 0 belongs to file systems without a block device, so /sys has nothing to say
  // about them. Only a fixed type can turn into removable: a CD-ROM or remote type stays, and an
  // empty query leaves it fixed.
  if (type == DRIVE_FIXED && mount.Major != 0 && isRemovable &&
      isRemovable(mount.Major, mount.Minor))
    type = DRIVE_REMOVABLE;
  return type;
}

unsigned DriveTypeOfMount(const MountInfoLine& mount) {
  return DriveTypeOfMount(mount, [](unsigned major, unsigned minor) {
    return SysfsBlockDeviceIsRemovable(major, minor, "/sys");
  });
}

}  // namespace tandrel
