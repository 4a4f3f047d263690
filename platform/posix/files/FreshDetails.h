// SPDX-License-Identifier: GPL-3.0-or-later
// The details of a file read from its file system itself. A network file system keeps the
// details it last saw for a while (sshfs: 20 seconds), also when asked with a forced sync by
// path; asked on an open handle with a forced sync, it asks the server.
#pragma once

#include <sys/stat.h>

namespace tandrel::posix {

// The kind, permission bits, owner, size and last write of `name` in the folder `dirFd` (or
// AT_FDCWD with a whole path); `flags` may hold AT_SYMLINK_NOFOLLOW. A plain file is opened
// for the read when it may be. 0, or the error number.
int FreshDetails(int dirFd, const char* name, int flags, struct statx& sx);

}  // namespace tandrel::posix
