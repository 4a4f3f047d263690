// SPDX-License-Identifier: GPL-3.0-or-later
// Where a folder lies for the memory of a pair: the identity of its volume (the one its drive
// letter keeps) and its path below the volume's mount, so a stick mounted elsewhere or under
// another letter is still found; and whether the volume's file system keeps files' ids.
#include <stdlib.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/posix/PosixPlatform.h"
#include "platform/posix/volumes/MountOfPath.h"
#include "platform/posix/volumes/VolumeIdentity.h"

namespace tandrel {

std::string PosixPlatform::PlaceOfFolder(const std::string& folder) {
  const std::optional<std::string> host = HostPath(folder);
  if (!host) return {};
  // The folder itself, its links resolved, as the mount table names its place.
  char* real = ::realpath(host->c_str(), nullptr);
  if (!real) return {};
  const std::string path = real;
  std::free(real);
  const std::optional<MountInfoLine> mount = MountOfPath(path);
  if (!mount) return {};
  const std::string identity = VolumeIdentity(*mount);
  if (identity.empty()) return {};
  std::string below = mount->MountPoint == "/" ? path : path.substr(mount->MountPoint.size());
  if (below.empty()) below.push_back('/');
  std::string place = identity;
  place += '\n';
  place += below;
  return place;
}

bool PosixPlatform::KeepsFileIds(const std::string& folder) {
  // Where an inode number is the file's own for its life: the disk's own file systems, and
  // NFS, whose file handles the server keeps. FAT and exFAT make their numbers up at each
  // mount, as most FUSE drivers (sshfs among them) and SMB without server numbers do.
  static const std::set<std::string> kKeeping = {"ext2",  "ext3",     "ext4", "xfs",   "btrfs",
                                                 "f2fs",  "jfs",      "zfs",  "bcachefs",
                                                 "tmpfs", "reiserfs", "nfs",  "nfs4",  "ntfs3"};
  const std::optional<std::string> host = HostPath(folder);
  if (!host) return false;
  const std::optional<MountInfoLine> mount = MountOfPath(*host);
  return mount && kKeeping.count(mount->FsType) > 0;
}

}  // namespace tandrel
