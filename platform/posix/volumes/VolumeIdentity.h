// SPDX-License-Identifier: GPL-3.0-or-later
// The stable identity of a mounted volume, by which it keeps its drive letter: a block file
// system by its UUID (or, without one, its label and size), a network or FUSE file system by its
// source and type, anything else by its mount point.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

// What a block device's file system says of itself.
struct BlockTags {
  std::string Uuid;
  std::string Label;
  std::uint64_t Size = 0;  // bytes of the device
};

// Reads the tags of the file system on a block device (such as "/dev/sdb1") with libblkid;
// where the device may not be read, the tags libblkid's cache keeps for it. Empty tags when
// neither tells anything.
BlockTags ReadBlockTags(const std::string& device);

using BlockTagsQuery = std::function<BlockTags(const std::string& device)>;

// The identity of the volume of `mount`. A mount of a folder inside a file system (a bind mount)
// is that file system's identity with the folder added.
std::string VolumeIdentity(const MountInfoLine& mount, const BlockTagsQuery& tagsOf);
// The same, reading the block device's tags.
std::string VolumeIdentity(const MountInfoLine& mount);

}  // namespace tandrel
