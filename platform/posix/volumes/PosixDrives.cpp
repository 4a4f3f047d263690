// SPDX-License-Identifier: GPL-3.0-or-later
// The drive table of a Linux machine, from its mount table.
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <set>
#include <string_view>

#include "platform/posix/volumes/DriveLetters.h"
#include "platform/posix/volumes/MountKey.h"
#include "platform/posix/volumes/MountOfPath.h"
#include "platform/posix/files/FileUtil.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/posix/volumes/VolumeIdentity.h"

namespace tandrel {

namespace {

// Mount points in mountinfo write blanks, tabs, line feeds and backslashes as \ooo.
std::string DecodeOctalEscapes(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // For "\040" the value grows 0, 4, 32, which is a blank. A backslash without three octal
    // digits after it is kept as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      int value = 0;
      bool octal = true;
      for (std::size_t k = 1; k <= 3; ++k) {
        const char digit = field[i + k];
        if (digit < '0' || digit > '7') {
          octal = false;
          break;
        }
        value = value * 8 + (digit - '0');
      }
      // Three octal digits reach 511, more than a byte holds; such a sequence stays as text.
      if (octal && value <= 0xFF) {
        out += static_cast<char>(value);
        // Skips the three digits; the loop's own step skips the backslash.
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// A file that cannot be opened reads as empty, so callers see no difference between the two.
std::string ReadSmallFile(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text = posix::ReadToEnd(fd);
  ::close(fd);
  return text;
}

std::string CurrentUserName() {
  // The name is copied out at once, because getpwuid's result may be overwritten by the next call.
  // USER is asked only when the user database has no name.
  if (const struct passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

// Whether a mount point is a folder directly in /mnt or /media, or in the user's folder of
// /media or /run/media.
bool IsDriveMountPoint(const std::string& mountPoint, const std::string& userName) {
  // "/mnt/usb" passes, while "/mnt" and "/mnt/a/b" do not, since their parents are "" and
  // "/mnt/a". A path that ends in a slash has no last name and is refused.
  const std::size_t slash = mountPoint.find_last_of('/');
  if (slash == std::string::npos || slash + 1 >= mountPoint.size()) return false;
  const std::string_view name(mountPoint.data() + slash + 1, mountPoint.size() - slash - 1);
  if (name == "." || name == "..") return false;
  const std::string_view parent(mountPoint.data(), slash);
  if (parent == "/mnt" || parent == "/media") return true;
  if (userName.empty()) return false;
  return parent == "/media/" + userName || parent == "/run/media/" + userName;
}

}  // namespace

// A line that cannot be understood is left out and the rest are still read. The order of the lines
// is kept, because callers let a later mount hide an earlier one on the same folder.
std::vector<MountInfoLine> ParseMountInfo(const std::string& text) {
  std::vector<MountInfoLine> mounts;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;

    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
      const std::size_t blank = line.find(' ', start);
      const std::size_t stop = blank == std::string_view::npos ? line.size() : blank;
      if (stop > start) fields.push_back(line.substr(start, stop - start));
      start = stop + 1;
    }
    // id parent major:minor root mount-point options [optional...] - fstype source super
    if (fields.size() < 8) continue;
    // The number of optional fields varies, so the "-" is searched for from the first place it can
    // be. In "36 35 8:1 / /mnt/usb rw shared:1 - vfat /dev/sdb1 rw" it is field 7, which puts the
    // type at 8 and the source at 9.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    if (separator + 1 >= fields.size()) continue;
    MountInfoLine mount;
    // sscanf needs a terminated string, which a view into the line is not.
    const std::string device(fields[2]);
    if (std::sscanf(device.c_str(), "%u:%u", &mount.Major, &mount.Minor) != 2) continue;
    const std::string id(fields[0]);
    if (std::sscanf(id.c_str(), "%u", &mount.MountId) != 1) continue;
    mount.Root = DecodeOctalEscapes(fields[3]);
    mount.MountPoint = DecodeOctalEscapes(fields[4]);
    mount.FsType = std::string(fields[separator + 1]);
    if (separator + 2 < fields.size()) mount.Source = DecodeOctalEscapes(fields[separator + 2]);
    mounts.push_back(std::move(mount));
  }
  return mounts;
}

// Names are compared whole, so a FUSE type counts as remote only with its listed subtype:
// "fuse.sshfs" is remote, plain "fuse" is fixed. Any unlisted type is fixed, which
// DriveTypeOfMount may still turn into removable.
unsigned DriveTypeOfFsType(const std::string& fsType) {
  static const std::set<std::string, std::less<>> kRemote = {
      "nfs",  "nfs4",       "cifs", "smb3",          "smbfs",       "sshfs",
      "9p",   "afs",        "ceph", "glusterfs",     "ncpfs",       "coda",
      "lustre", "davfs",    "fuse.sshfs", "fuse.glusterfs", "fuse.rclone", "fuse.s3fs",
      "fuse.davfs2", "fuse.cephfs", "gfs2", "ocfs2", "orangefs", "beegfs"};
  if (fsType == "tmpfs" || fsType == "ramfs") return DRIVE_RAMDISK;
  if (fsType == "iso9660" || fsType == "udf") return DRIVE_CDROM;
  if (kRemote.count(fsType)) return DRIVE_REMOTE;
  return DRIVE_FIXED;
}

namespace {

// The volumes of the drive folders in mount-table order, each with its settled identity; a
// later mount on the same folder hides the earlier one and takes its place.
std::vector<DriveEntry> DriveVolumes(const std::vector<MountInfoLine>& mounts,
                                     const std::string& userName,
                                     const RemovableQuery& isRemovable,
                                     const IdentityQuery& identityOf,
                                     const IdentityQuery& mountKeyOf) {
  std::vector<DriveEntry> volumes;
  // Runs parallel to volumes: entry i is the mount that volume i came from. Both must change
  // together, as the identities are matched to the volumes by index.
  std::vector<MountInfoLine> volumeMounts;
  for (const auto& mount : mounts) {
    if (!IsDriveMountPoint(mount.MountPoint, userName)) continue;
    // The letter stays zero here; DriveTableFromMounts fills it in.
    DriveEntry volume{'\0', mount.MountPoint, DriveTypeOfMount(mount, isRemovable)};
    volume.Major = mount.Major;
    volume.Minor = mount.Minor;
    const auto same = std::find_if(volumes.begin(), volumes.end(), [&](const DriveEntry& v) {
      return v.HostFolder == mount.MountPoint;
    });
    if (same != volumes.end()) {
      volumeMounts[static_cast<std::size_t>(same - volumes.begin())] = mount;
      *same = std::move(volume);
    } else {
      volumes.push_back(std::move(volume));
      volumeMounts.push_back(mount);
    }
  }
  // Identities are asked for only now, when hidden mounts have been replaced, so none is worked
  // out for a mount that cannot be reached.
  std::vector<std::string> identities;
  for (const auto& mount : volumeMounts)
    identities.push_back(identityOf ? identityOf(mount) : "mount point " + mount.MountPoint);
  // Settling compares the volumes with one another, so it needs the complete list: two devices
  // with the same identity each get one of their own mount instead.
  identities = SettleIdentities(volumeMounts, std::move(identities), mountKeyOf);
  for (std::size_t i = 0; i < volumes.size(); ++i) volumes[i].Identity = identities[i];
  return volumes;
}

}  // namespace

// Letters are given by identity and not by folder or order, so the volumes must be settled before
// the letters are asked for. Letter i belongs to volume i.
std::vector<DriveEntry> DriveTableFromMounts(const std::vector<MountInfoLine>& mounts,
                                             const std::string& userName,
                                             const RemovableQuery& isRemovable,
                                             const IdentityQuery& identityOf,
                                             const LetterQuery& lettersFor,
                                             const IdentityQuery& mountKeyOf) {
  std::vector<DriveEntry> volumes =
      DriveVolumes(mounts, userName, isRemovable, identityOf, mountKeyOf);
  std::vector<std::string> identities;
  for (const auto& volume : volumes) identities.push_back(volume.Identity);
  std::vector<char> letters;
  if (lettersFor) {
    letters = lettersFor(identities);
  } else {
    std::vector<RememberedLetter> none;
    // Without a letter query nothing is remembered, and the letters depend on this list of
    // identities alone.
    letters = AssignLetters(identities, none, 0);
  }
  // The root is drive C whatever is mounted. Its identity stays empty, which keeps it out of the
  // checks made for volumes.
  std::vector<DriveEntry> table{{'C', "/", DRIVE_FIXED}};
  for (std::size_t i = 0; i < volumes.size() && i < letters.size(); ++i) {
    // A zero letter means that the volume got none; it does not appear in the table.
    if (!letters[i]) continue;
    volumes[i].Letter = letters[i];
    table.push_back(std::move(volumes[i]));
  }
  std::sort(table.begin(), table.end(),
            [](const DriveEntry& a, const DriveEntry& b) { return a.Letter < b.Letter; });
  return table;
}

// "/sys/dev/block/8:17" may lead to a folder ending in "/sdb/sdb1". That one has a "partition"
// file, so the flag is read from the folder above, "/sdb". A device that /sys does not show counts
// as not removable.
bool SysfsBlockDeviceIsRemovable(unsigned major, unsigned minor, const std::string& sysRoot) {
  char device_number[32];
  std::snprintf(device_number, sizeof device_number, "%u:%u", major, minor);
  const std::string link = sysRoot + "/dev/block/" + device_number;
  // The link has to be resolved first: cutting off the last name finds the disk only in the real
  // path, not in "/sys/dev/block".
  char* real = ::realpath(link.c_str(), nullptr);
  if (!real) return false;
  std::string device = real;
  std::free(real);
  if (::access((device + "/partition").c_str(), F_OK) == 0) {
    const std::size_t slash = device.find_last_of('/');
    if (slash == std::string::npos) return false;
    device.resize(slash);  // the whole disk that holds the partition
  }
  const std::string flag = ReadSmallFile((device + "/removable").c_str());
  return !flag.empty() && flag[0] == '1';
}

std::vector<MountInfoLine> ReadMountTable() {
  std::vector<MountInfoLine> mounts = ParseMountInfo(ReadSmallFile("/proc/self/mountinfo"));
  // Each new reading drops the keys of mounts that have gone, before a new mount with the same
  // numbers could be given an old key. A table that cannot be read counts as empty and drops them
  // all.
  ForgetMountsGone(mounts);
  return mounts;
}

std::vector<DriveEntry> SystemDriveTable() {
  const auto isRemovable = [](unsigned major, unsigned minor) {
    return SysfsBlockDeviceIsRemovable(major, minor, "/sys");
  };
  const auto identityOf = [](const MountInfoLine& mount) { return VolumeIdentity(mount); };
  const auto lettersFor = [](const std::vector<std::string>& identities) {
    return AssignLettersInFile(DriveLettersFilePath(UserConfigHome()), identities,
                               static_cast<std::int64_t>(std::time(nullptr)));
  };
  // Reading the table comes first and clears old mount keys; MountKey then names the volumes that
  // have no identity of their own.
  std::vector<DriveEntry> table = DriveTableFromMounts(
      ReadMountTable(), CurrentUserName(), isRemovable, identityOf, lettersFor, MountKey);
  // The id is kept so that DriveRootInPlace can later tell whether the same mount is still at the
  // folder. It is 0 where the kernel gives none, and that check is then passed over.
  for (auto& drive : table)
    if (!drive.Identity.empty()) drive.UniqueMountId = UniqueMountId(drive.HostFolder);
  return table;
}

// Works out all volumes, not just the one asked for, since an identity can change when another
// volume shows the same one. The queries must stay those of SystemDriveTable, or the result would
// not match the identity stored in a drive. Empty when no drive volume is at the folder.
std::string SystemVolumeIdentityAt(const std::vector<MountInfoLine>& mounts,
                                   const std::string& folder) {
  const auto identityOf = [](const MountInfoLine& mount) { return VolumeIdentity(mount); };
  // The drive types do not matter here.
  for (const auto& volume : DriveVolumes(mounts, CurrentUserName(), {}, identityOf, MountKey))
    if (volume.HostFolder == folder) return volume.Identity;
  return {};
}

}  // namespace tandrel
