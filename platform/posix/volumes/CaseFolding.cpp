// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/volumes/CaseFolding.h"

#include <blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <unordered_set>

#include "platform/posix/PosixText.h"
#include "platform/posix/files/FileUtil.h"

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

namespace tandrel {

namespace {

constexpr unsigned long kMsdosMagic = 0x4d44;
constexpr unsigned long kExfatMagic = 0x2011BAB0;
constexpr unsigned long kNtfs3Magic = 0x7366746E;
constexpr unsigned long kFuseMagic = 0x65735546;
constexpr unsigned long kExt4Magic = 0xEF53;
constexpr unsigned long kF2fsMagic = 0xF2F52010;
constexpr unsigned long kTmpfsMagic = 0x01021994;

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool HasOption(const std::string& options, const std::string& wanted) {
  std::size_t start = 0;
  while (start <= options.size()) {
    std::size_t comma = options.find(',', start);
    if (comma == std::string::npos) comma = options.size();
    if (options.compare(start, comma - start, wanted) == 0) return true;
    start = comma + 1;
  }
  return false;
}

bool IsFatFamily(const std::string& type) {
  return type == "vfat" || type == "msdos" || type == "umsdos" || type == "exfat" ||
         EndsWith(type, "fat");  // FUSE drivers: fusefat, exfat, ...
}

// The case of a name turned: upper-cased where that changes it, else its letters A-Z lowered;
// the name itself when it has no letter to turn.
std::string OtherCase(const std::string& name) {
  std::string turned = posix::UpperCaseUtf8(name);
  if (turned != name) return turned;
  for (char& c : turned)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return turned;
}

// Asks the folder itself: a name of it in another case, not listed there, that still reaches a
// file, shows that the file system folds case. A folder with no name that has a case tells
// nothing, and is taken to tell case apart.
bool FolderAnswersInAnotherCase(int dirFd) {
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  std::unordered_set<std::string> names;
  while (const struct dirent* entry = ::readdir(dir)) names.emplace(entry->d_name);
  ::closedir(dir);
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    const std::string turned = OtherCase(name);
    if (turned == name || names.count(turned)) continue;
    struct stat st;
    return ::fstatat(dirFd, turned.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }
  return false;
}

// What the mount table says of the mount of a device: its type, source and the file system's
// own options (which the drive table has no use for).
struct DeviceMount {
  std::string type, source, options;
};

// The mount of the device `device` in /proc/self/mountinfo; the newest one comes last. Its
// fields: id parent major:minor root mount-point options [optional...] - type source options.
std::optional<DeviceMount> MountOfDevice(dev_t device) {
  const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::string table = posix::ReadToEnd(fd);
  ::close(fd);
  std::string wanted = " ";  // appended: GCC 12 warns of `"text" + std::string` for nothing
  wanted.append(std::to_string(major(device))).append(":");
  wanted.append(std::to_string(minor(device))).append(" ");
  std::optional<DeviceMount> found;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(wanted);
    const std::size_t separator = line.find(" - ");
    if (at == std::string::npos || separator == std::string::npos || at > separator) continue;
    // The device is the third field: only the id and the parent id come before it.
    if (std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(at), ' ') != 1)
      continue;
    std::istringstream tail(line.substr(separator + 3));
    DeviceMount mount;
    if (tail >> mount.type >> mount.source) {
      tail >> mount.options;
      found = std::move(mount);
    }
  }
  return found;
}

}  // namespace

MountFolding FoldingOfMount(const std::string& fsType, const std::string& superOptions,
                            const std::string& deviceFsType) {
  // FUSE drivers show as "fuse.<name>" or "fuseblk.<name>"; a bare "fuseblk" hides the driver,
  // and the device tells what it serves.
  std::string driver = fsType;
  for (const char* prefix : {"fuse.", "fuseblk."})
    if (driver.rfind(prefix, 0) == 0) driver.erase(0, std::string(prefix).size());
  if (driver == "fuseblk") {
    if (deviceFsType.empty()) return MountFolding::Unsure;  // a device this user may not read
    driver = deviceFsType;
  }
  if (IsFatFamily(driver)) return MountFolding::Folded;
  if (driver == "ntfs3")
    return HasOption(superOptions, "nocase") ? MountFolding::Folded : MountFolding::Exact;
  if (driver != fsType && (driver == "ntfs" || EndsWith(driver, "ntfs-3g")))
    return MountFolding::Unsure;
  return MountFolding::Exact;
}

std::string BlockDeviceFsType(const std::string& device) {
  std::string type;
  if (device.empty() || device[0] != '/') return type;
  if (blkid_probe probe = ::blkid_new_probe_from_filename(device.c_str())) {
    ::blkid_probe_enable_superblocks(probe, 1);
    ::blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE);
    const char* value = nullptr;
    if (::blkid_do_safeprobe(probe) == 0 &&
        ::blkid_probe_lookup_value(probe, "TYPE", &value, nullptr) == 0 && value)
      type = value;
    ::blkid_free_probe(probe);
    if (!type.empty()) return type;
  }
  // A device this user may not read: libblkid's cache may know it (read, never written).
  blkid_cache cache = nullptr;
  if (::blkid_get_cache(&cache, nullptr) != 0) return type;
  if (char* value = ::blkid_get_tag_value(cache, "TYPE", device.c_str())) {
    type = value;
    ::free(value);
  }
  ::blkid_put_cache(cache);
  return type;
}

bool FolderFoldsCase(int dirFd) {
  struct statfs fs;
  if (::fstatfs(dirFd, &fs) != 0) return false;
  const auto magic = static_cast<unsigned long>(fs.f_type);
  switch (magic) {
    case kMsdosMagic:
    case kExfatMagic:
      return true;
    case kExt4Magic:
    case kF2fsMagic:
    case kTmpfsMagic: {
      // Folders of their own that fold case, where the kernel has them.
      int flags = 0;
      return ::ioctl(dirFd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL) != 0;
    }
    case kNtfs3Magic:
    case kFuseMagic: {
      struct stat st;
      if (::fstat(dirFd, &st) != 0) return false;
      const auto mount = MountOfDevice(st.st_dev);
      if (!mount) return false;
      // The source is escaped like every field (a blank as \040); device paths have none.
      const std::string deviceType =
          mount->type == "fuseblk" ? BlockDeviceFsType(mount->source) : std::string();
      switch (FoldingOfMount(magic == kNtfs3Magic ? "ntfs3" : mount->type, mount->options,
                             deviceType)) {
        case MountFolding::Exact:
          return false;
        case MountFolding::Folded:
          return true;
        case MountFolding::Unsure:
          return FolderAnswersInAnotherCase(dirFd);
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace tandrel
