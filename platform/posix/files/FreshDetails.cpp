// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/files/FreshDetails.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tandrel::posix {

namespace {

constexpr unsigned kMask =
    STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_SIZE | STATX_MTIME;

}  // namespace

int FreshDetails(int dirFd, const char* name, int flags, struct statx& sx) {
  if (::statx(dirFd, name, flags | AT_STATX_FORCE_SYNC, kMask, &sx) != 0) return errno;
  if (!S_ISREG(sx.stx_mode)) return 0;
  // O_NONBLOCK: nothing waits on the open; O_NOCTTY, O_NOFOLLOW (when asked): nothing else is
  // reached than what the path names.
  const int fd = ::openat(dirFd, name,
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                              ((flags & AT_SYMLINK_NOFOLLOW) ? O_NOFOLLOW : 0));
  if (fd < 0) return 0;  // not readable: what the path gave is all there is
  struct statx onHandle;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, kMask, &onHandle) == 0 &&
      S_ISREG(onHandle.stx_mode))
    sx = onHandle;
  ::close(fd);
  return 0;
}

}  // namespace tandrel::posix
