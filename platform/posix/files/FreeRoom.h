// SPDX-License-Identifier: GPL-3.0-or-later
// The free room of the file system a copy goes to: whether a copy can fit before it is begun,
// and whether a write that failed ran out of room, whatever error the driver gave for it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>

namespace tandrel::posix {

// The bytes this process may still write on the file system of the folder `dirFd`; nothing when
// the file system does not tell (it reports no blocks at all).
std::optional<std::uint64_t> FreeRoom(int dirFd);

// The least room a copy of the file `source` takes on the file system of the folder `dirFd`:
// its data (a sparse source's holes stay holes) rounded up to the file system's blocks.
std::uint64_t LeastRoomFor(const struct stat& source, int dirFd);

// Whether a copy of `size` bytes that began with `roomBefore` free has run out of room on the
// file system of `dirFd`: what is free now cannot hold what the copy had still to write.
bool RanOutOfRoom(int dirFd, std::uint64_t roomBefore, std::uint64_t size);

}  // namespace tandrel::posix
