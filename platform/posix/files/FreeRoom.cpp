// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/files/FreeRoom.h"

#include <sys/statvfs.h>
#include <unistd.h>

namespace tandrel::posix {

std::optional<std::uint64_t> FreeRoom(int dirFd) {
  struct statvfs room;
  if (::fstatvfs(dirFd, &room) != 0 || room.f_blocks == 0) return std::nullopt;
  // The blocks kept back for the administrator are free to a process of theirs.
  const auto blocks = ::geteuid() == 0 ? room.f_bfree : room.f_bavail;
  return static_cast<std::uint64_t>(blocks) * room.f_frsize;
}

std::uint64_t LeastRoomFor(const struct stat& source, int dirFd) {
  const auto size = static_cast<std::uint64_t>(source.st_size);
  // Fewer blocks than bytes: holes, which the copy keeps, or a file system that counts no
  // blocks; only the blocks surely need room.
  const auto allocated = static_cast<std::uint64_t>(source.st_blocks) * 512u;
  std::uint64_t data = allocated < size ? allocated : size;
  struct statvfs room;
  if (data > 0 && ::fstatvfs(dirFd, &room) == 0 && room.f_frsize > 0)
    data = (data + room.f_frsize - 1) / room.f_frsize * room.f_frsize;
  return data;
}

bool RanOutOfRoom(int dirFd, std::uint64_t roomBefore, std::uint64_t size) {
  const std::optional<std::uint64_t> now = FreeRoom(dirFd);
  if (!now) return false;
  // What the copy has taken so far is still held by its unfinished file.
  const std::uint64_t taken = roomBefore > *now ? roomBefore - *now : 0;
  const std::uint64_t left = size > taken ? size - taken : 0;
  return *now < left;
}

}  // namespace tandrel::posix
