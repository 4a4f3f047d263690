// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the file system of a folder takes names that differ only in case for one name: sticks
// (exFAT, FAT), NTFS mounted to ignore case, and folders given the casefold attribute on the file
// systems that have it (ext4, f2fs, tmpfs). Known from the mount's type and options, the
// device's file system where a FUSE driver hides it, and the folder's own attribute.
#pragma once

#include <string>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

// What the mount table tells of a mount's folding of names.
enum class MountFolding {
  Exact,   // names differ in every byte
  Folded,  // names that differ only in case are one name
  Unsure,  // the driver may do either (NTFS through FUSE: ntfs-3g tells case apart, lowntfs-3g
           // with ignore_case does not, and the mount table shows neither)
};

// The folding of a mount by its type ("vfat", "fuse.fusefat", "ntfs3", "fuseblk", ...), its
// file system's own options, and for "fuseblk" the file system that the device holds ("exfat",
// "ntfs", as libblkid names it; empty when unknown).
MountFolding FoldingOfMount(const std::string& fsType, const std::string& superOptions,
                            const std::string& deviceFsType);

// The file system type that libblkid reads on a block device ("exfat", "vfat", "ntfs"); where
// the device may not be read, libblkid's cache of it; empty when neither tells.
std::string BlockDeviceFsType(const std::string& device);

// Whether the file system of the folder open at `dirFd` folds the case of names.
bool FolderFoldsCase(int dirFd);

}  // namespace tandrel
