// SPDX-License-Identifier: GPL-3.0-or-later
// The stable identity of a mounted volume, by which it keeps its drive letter: a block file
// system by its UUID (or, without one, its label and size), a FUSE file system whose source
// names no volume by the device its driver reads, a network or FUSE file system by its source
// and type. A volume that nothing of its own names (a FUSE source that is only the driver's
// name, an empty or shared source, an identity that two volumes show at once) is known by its
// mount alone: its identity never matches another mount, so it never takes over the letter or
// the stored folder of a volume seen before, and when it is mounted again it gets a new letter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

// What a block device's file system says of itself.
struct BlockTags {
  std::string Uuid;
  std::string Label;
  std::uint64_t Size = 0;  // bytes of the device
};

// Reads the tags of the file system on a block device or image file (such as "/dev/sdb1") with
// libblkid; where the device may not be read, the tags libblkid's cache keeps for it. Empty
// tags when neither tells anything.
BlockTags ReadBlockTags(const std::string& device);

using BlockTagsQuery = std::function<BlockTags(const std::string& device)>;
// A text that names one mount of `mount`'s kind, or one device file: see VolumeProbes.
using MountTextQuery = std::function<std::string(const MountInfoLine& mount)>;

// What the identities rest on, asked of the system (SystemVolumeProbes) or given by a test.
struct VolumeProbes {
  BlockTagsQuery tagsOf;
  // The device or image file that the FUSE driver serving `mount` reads, as a path that opens
  // it; empty when no single one can be found.
  MountTextQuery fuseDeviceOf;
  // A key that this mount alone has, as long as it is mounted and never after.
  MountTextQuery mountKeyOf;
};

// The identities of volumes known by their mounts alone begin with this.
inline constexpr std::string_view kOneMountIdentity = "this mount ";
// Whether an identity names one mount only (it cannot come back once that mount is gone).
bool IsOneMountIdentity(std::string_view identity);

// Whether the source of a mount names the one volume mounted: not empty, not a word shared by
// every mount of its kind ("none", the file system's type), and for FUSE not a bare word (the
// driver's name, as fusefat and s3fs give) but a path or a place ("/tmp/a.img", "host:/x").
bool SourceNamesOneVolume(const MountInfoLine& mount);

// The identity of the volume of `mount`, alone (SettleIdentities adds what the other mounts
// tell). A mount of a folder inside a file system (a bind mount) is that file system's identity
// with the folder added.
std::string VolumeIdentity(const MountInfoLine& mount, const VolumeProbes& probes);
// The same, asking the system; worked out once for each mount that the kernel's unique mount
// id names.
std::string VolumeIdentity(const MountInfoLine& mount);

// The identities of volumes mounted side by side, `identities` (each VolumeIdentity of the
// mount at the same place), settled against one another: an identity that mounts of different
// devices show at once names none of them, and each of those is known by its mount alone; one
// volume mounted at several folders is known at every folder after the first by that folder too.
std::vector<std::string> SettleIdentities(const std::vector<MountInfoLine>& mounts,
                                          std::vector<std::string> identities,
                                          const MountTextQuery& mountKeyOf);

// The system's probes: libblkid, the FUSE driver's process as /proc shows it, and the mount's
// unique id in this boot (or, on kernels that have none, a key this process keeps while it sees
// the mount).
const VolumeProbes& SystemVolumeProbes();

}  // namespace tandrel
