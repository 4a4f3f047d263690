// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/listing/EntryDetails.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace tandrel {

namespace {

// Gives 0 or a positive error number; a nonzero `fail` comes back without a system call, leaving
// `sx` unwritten.
int StatxAt(int dirFd, const char* name, int flags, int fail, struct statx& sx) {
  if (fail != 0) return fail;
  return ::statx(dirFd, name, flags | AT_STATX_SYNC_AS_STAT, DetailsMask(), &sx) == 0 ? 0 : errno;
}

}  // namespace

unsigned DetailsMask() {
  return STATX_TYPE | STATX_MODE | STATX_UID | STATX_SIZE | STATX_MTIME | STATX_NLINK | STATX_INO;
}

// With an error `sx` may be uninitialised, so only the outcome changes.
void SettleDetails(EntrySlot& slot, int error, const struct statx& sx) {
  if (error == 0) {
    slot.outcome = DetailsOutcome::Found;
    slot.mode = sx.stx_mode;
    slot.uid = sx.stx_uid;
    slot.size = static_cast<std::int64_t>(sx.stx_size);
    slot.seconds = sx.stx_mtime.tv_sec;
    slot.nanoseconds = sx.stx_mtime.tv_nsec;
    // The mask says which fields were filled in; without a link count the file passes for one with
    // a single name.
    slot.links = (sx.stx_mask & STATX_NLINK) != 0 ? sx.stx_nlink : 1;
    slot.inode = sx.stx_ino;
  } else {
    // ENOENT from the read of the link itself means the name is gone; EACCES, for example, gives
    // Unknown.
    slot.outcome = error == ENOENT ? DetailsOutcome::Gone : DetailsOutcome::Unknown;
  }
}

void ReadDetailsNow(int dirFd, const char* name, EntrySlot& slot) {
  struct statx sx;
  // A link is described by what it points to; a dangling one by the link itself.
  int error = StatxAt(dirFd, name, 0, slot.failFollow, sx);
  // Any error leads here, not just ENOENT, and this second result replaces the first.
  if (error != 0) error = StatxAt(dirFd, name, AT_SYMLINK_NOFOLLOW, slot.failNoFollow, sx);
  SettleDetails(slot, error, sx);
}

}  // namespace tandrel
