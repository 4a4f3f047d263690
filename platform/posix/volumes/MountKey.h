// SPDX-License-Identifier: GPL-3.0-or-later
// Keys that name one mount, for volumes that nothing of their own names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

// The kernel's id of the mount at `folder` (the topmost one) that no other mount gets in this
// boot, 0 where the kernel gives none (before Linux 6.8).
std::uint64_t UniqueMountId(const std::string& folder);
// The same for the mount of a mount table's line, 0 also when the mount at its folder is
// another one now (another device).
std::uint64_t UniqueMountId(const MountInfoLine& mount);

// A key that names `mount` alone while the system runs: this boot's id with the mount's unique
// id; where the kernel gives none, a random key that this process keeps for the mount while
// every reading of the mount table shows it (the same mount id, device and folder), so another
// run, or another mount that gets the same numbers later, gets another key.
std::string MountKey(const MountInfoLine& mount);

// Forgets the keys of the mounts that the mount table `mounts`, read now, no longer shows.
void ForgetMountsGone(const std::vector<MountInfoLine>& mounts);

}  // namespace tandrel
