// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/volumes/VolumeIdentity.h"

#include <blkid.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/posix/volumes/FuseDriver.h"
#include "platform/posix/volumes/MountKey.h"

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

bool IsOneMountIdentity(std::string_view identity) {
  return identity.substr(0, kOneMountIdentity.size()) == kOneMountIdentity;
}

bool SourceNamesOneVolume(const MountInfoLine& mount) {
  const std::string& source = mount.Source;
  if (source.empty() || source == "none" || source == mount.FsType) return false;
  if (mount.FsType.rfind("fuse", 0) != 0) return true;
  // A FUSE driver may give any text as the source; many give their own name.
  const std::size_t dot = mount.FsType.find('.');
  if (dot != std::string::npos && source == mount.FsType.substr(dot + 1)) return false;
  if (source == "fuse" || source == "fuseblk") return false;
  return source.find_first_of("/:") != std::string::npos;
}

namespace {

std::string IdentityOfTags(const BlockTags& tags) {
  if (!tags.Uuid.empty()) return "uuid " + tags.Uuid;
  if (!tags.Label.empty()) return "label " + tags.Label + " size " + std::to_string(tags.Size);
  return {};
}

std::string OneMountIdentity(const MountInfoLine& mount, const MountTextQuery& mountKeyOf) {
  return std::string(kOneMountIdentity) +
         (mountKeyOf ? mountKeyOf(mount)
                     : "id " + std::to_string(mount.MountId) + " at " + mount.MountPoint);
}

}  // namespace

std::string VolumeIdentity(const MountInfoLine& mount, const VolumeProbes& probes) {
  const bool fuse = mount.FsType.rfind("fuse", 0) == 0;
  const bool namedBySource = SourceNamesOneVolume(mount);
  std::string identity;
  if (mount.Source.rfind("/dev/", 0) == 0 && probes.tagsOf) {
    identity = IdentityOfTags(probes.tagsOf(mount.Source));
  } else if (fuse && !namedBySource && probes.fuseDeviceOf && probes.tagsOf) {
    // The stick behind a driver that names only itself, known as the kernel would know it.
    if (const std::string device = probes.fuseDeviceOf(mount); !device.empty())
      identity = IdentityOfTags(probes.tagsOf(device));
  }
  if (identity.empty()) {
    const bool networkOrFuse = DriveTypeOfFsType(mount.FsType) == DRIVE_REMOTE || fuse;
    if (!networkOrFuse || !namedBySource) return OneMountIdentity(mount, probes.mountKeyOf);
    identity = "source " + mount.FsType + " " + mount.Source;
  }
  if (!mount.Root.empty() && mount.Root != "/") identity += " folder " + mount.Root;
  return identity;
}

std::vector<std::string> SettleIdentities(const std::vector<MountInfoLine>& mounts,
                                          std::vector<std::string> identities,
                                          const MountTextQuery& mountKeyOf) {
  const std::size_t count = std::min(mounts.size(), identities.size());
  // Two devices that show one identity: either may be the volume it was given to.
  std::vector<bool> shared(count, false);
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = i + 1; j < count; ++j)
      if (identities[i] == identities[j] &&
          (mounts[i].Major != mounts[j].Major || mounts[i].Minor != mounts[j].Minor))
        shared[i] = shared[j] = true;
  for (std::size_t i = 0; i < count; ++i)
    if (shared[i]) identities[i] = OneMountIdentity(mounts[i], mountKeyOf);
  // One volume at two folders is two drives: the second is known by its folder too.
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (identities[j] == identities[i]) {
        identities[i] += " at " + mounts[i].MountPoint;
        break;
      }
  return identities;
}

const VolumeProbes& SystemVolumeProbes() {
  static const VolumeProbes probes{ReadBlockTags, [](const MountInfoLine& mount) {
                                     return FuseDriverDevice(mount);
                                   },
                                   MountKey};
  return probes;
}

std::string VolumeIdentity(const MountInfoLine& mount) {
  // A mount keeps its identity while it is mounted, and a mount that the kernel's unique id
  // names is never another one: its identity is worked out once (a look through /proc for a
  // FUSE driver, a read of a device, each copy asks again).
  const std::uint64_t unique = UniqueMountId(mount);
  if (unique == 0) return VolumeIdentity(mount, SystemVolumeProbes());
  static std::mutex guard;
  static std::map<std::uint64_t, std::string> known;
  const std::lock_guard lock(guard);
  if (const auto it = known.find(unique); it != known.end()) return it->second;
  if (known.size() >= 64) known.clear();
  return known.emplace(unique, VolumeIdentity(mount, SystemVolumeProbes())).first->second;
}

}  // namespace tandrel
