// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/volumes/VolumeIdentity.h"

#include <blkid.h>

#include <cerrno>
#include <cstdlib>

namespace tandrel {

namespace {

std::string ProbeValue(blkid_probe probe, const char* name) {
  const char* value = nullptr;
  if (::blkid_probe_lookup_value(probe, name, &value, nullptr) == 0 && value) return value;
  return {};
}

}  // namespace

BlockTags ReadBlockTags(const std::string& device) {
  BlockTags tags;
  errno = 0;
  if (blkid_probe probe = ::blkid_new_probe_from_filename(device.c_str())) {
    ::blkid_probe_enable_superblocks(probe, 1);
    ::blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL);
    if (::blkid_do_safeprobe(probe) == 0) {
      tags.Uuid = ProbeValue(probe, "UUID");
      tags.Label = ProbeValue(probe, "LABEL");
    }
    const blkid_loff_t size = ::blkid_probe_get_size(probe);
    if (size > 0) tags.Size = static_cast<std::uint64_t>(size);
    ::blkid_free_probe(probe);
    return tags;
  }
  if (errno != EACCES && errno != EPERM) return tags;
  // A device this user may not read: libblkid's cache may know it. The cache is only read
  // here (it is written back only by those who may read the devices).
  blkid_cache cache = nullptr;
  if (::blkid_get_cache(&cache, nullptr) != 0) return tags;
  for (auto [name, field] : {std::pair{"UUID", &tags.Uuid}, std::pair{"LABEL", &tags.Label}}) {
    if (char* value = ::blkid_get_tag_value(cache, name, device.c_str())) {
      *field = value;
      std::free(value);
    }
  }
  ::blkid_put_cache(cache);
  return tags;
}

std::string VolumeIdentity(const MountInfoLine& mount, const BlockTagsQuery& tagsOf) {
  std::string identity;
  if (mount.Source.rfind("/dev/", 0) == 0 && tagsOf) {
    const BlockTags tags = tagsOf(mount.Source);
    if (!tags.Uuid.empty())
      identity = "uuid " + tags.Uuid;
    else if (!tags.Label.empty())
      identity = "label " + tags.Label + " size " + std::to_string(tags.Size);
  }
  if (identity.empty()) {
    const bool networkOrFuse = DriveTypeOfFsType(mount.FsType) == DRIVE_REMOTE ||
                               mount.FsType.rfind("fuse", 0) == 0;
    if (networkOrFuse && !mount.Source.empty())
      identity = "source " + mount.FsType + " " + mount.Source;
    else
      return "mount point " + mount.MountPoint;
  }
  if (!mount.Root.empty() && mount.Root != "/") identity += " folder " + mount.Root;
  return identity;
}

std::string VolumeIdentity(const MountInfoLine& mount) {
  return VolumeIdentity(mount, ReadBlockTags);
}

}  // namespace tandrel
