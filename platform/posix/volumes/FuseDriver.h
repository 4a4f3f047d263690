// SPDX-License-Identifier: GPL-3.0-or-later
// The device behind a FUSE mount whose source names no volume (fusefat gives only its own name):
// the driver's process holds it open, and /proc shows which file that is.
#pragma once

#include <string>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

// The device or image file that the FUSE driver of `mount` reads, as /proc/<pid>/fd/<n>: the one
// process of this mount namespace that holds /dev/fuse open and names the mount point among its
// arguments, and of the files it holds, the one block device or regular file that its arguments
// name too. Empty when there is not exactly one, or /proc does not let this user see it.
std::string FuseDriverDevice(const MountInfoLine& mount, const std::string& procRoot = "/proc");

}  // namespace tandrel
