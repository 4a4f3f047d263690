// SPDX-License-Identifier: GPL-3.0-or-later
// What the program needs to know of the file system that holds a file: whether it keeps
// last-write times in 2-second steps (the FAT family), and whether it sits behind a network
// (its details may be cached on this machine). Known from the mount table's type.
#pragma once

#include <string>

namespace tandrel {

struct FileSystemKind {
  bool fatTimes = false;  // last-write times in 2-second steps
  bool network = false;   // details may be cached; ask the server afresh before a change
  // The driver stamps the time of a move on a file moved to another folder (fusefat).
  bool movesStampTime = false;
  bool operator==(const FileSystemKind&) const = default;
};

// The kind of a file system by the mount table's type: "vfat", "msdos", "fuse.fusefat",
// "nfs4", "fuse.sshfs", ...
FileSystemKind FileSystemKindOfType(const std::string& fsType);

// The kind of the file system that holds the host path (a file or a folder; a missing file is
// asked of its folder). Nothing known gives the plain kind.
FileSystemKind FileSystemKindOfPath(const std::string& hostPath);

}  // namespace tandrel
