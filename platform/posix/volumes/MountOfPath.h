// SPDX-License-Identifier: GPL-3.0-or-later
// Which mount holds a file: the file system a path is on, and the drive type that file system
// has wherever it is mounted (a share mounted inside the home folder is still remote).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

// The mount of `mounts` that holds the file or folder at the absolute host path `hostPath`
// (links followed): among the mounts of the path's device, the one whose mount point is the
// longest folder above the path; where the device names no mount (a subvolume, a path that
// is gone), the mount whose mount point is the longest folder above the path. A path that does
// not exist is looked up by its nearest folder that does. Nothing for a path that is not
// absolute, or when no mount holds it.
std::optional<MountInfoLine> MountOfPath(const std::string& hostPath,
                                         const std::vector<MountInfoLine>& mounts);
// The same against this process's mount table.
std::optional<MountInfoLine> MountOfPath(const std::string& hostPath);

// Whether `folder` is `path` or a folder above it (absolute host paths).
bool FolderHolds(const std::string& folder, const std::string& path);

// The drive type of a mounted file system: by its type (RAM disk, CD-ROM, remote), a FUSE file
// system of a network kind remote, a block device on a removable disk removable, else fixed.
unsigned DriveTypeOfMount(const MountInfoLine& mount, const RemovableQuery& isRemovable);
// The same, asking /sys whether a block device is removable.
unsigned DriveTypeOfMount(const MountInfoLine& mount);

}  // namespace tandrel
