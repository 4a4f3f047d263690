// SPDX-License-Identifier: GPL-3.0-or-later
// Small file helpers of the POSIX layer: exclusive hidden temporary files beside a target,
// complete writes, folder creation.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace tandrel::posix {

// Creates a new file ".<name>.tdl-XXXXXX" (mode 0600, O_EXCL) in the folder `dirFd`, the
// name shortened when needed so that the whole stays a valid file name. Returns the open
// descriptor (write only) and sets `tempName`, or -1 with errno set.
int CreateHiddenTempBeside(int dirFd, const std::string& name, std::string& tempName);

// A new name ".<name>.tdl-XXXXXX" (random letters and digits) for a temporary file beside
// `name`, shortened when needed so that the whole stays a valid file name.
std::string HiddenTempName(const std::string& name);

// Whether a name has the form of CreateHiddenTempBeside's files.
bool IsHiddenTempName(const char* name);

// How long a temporary file of ours stays untouched before it may be one left behind by a copy
// that was killed or cut off (a running copy writes to it all the time; a whole copy waiting
// for its rename carries its source's old time, but also the lock below).
inline constexpr long kStaleTempSeconds = 15 * 60;

// Whether an entry may be a temporary file left behind by a copy of this user: our name form,
// a plain file of the effective user, untouched for kStaleTempSeconds at `now`. Only a look
// at its lock (RemoveDeadHiddenTemp) tells whether it is.
bool IsStaleHiddenTemp(const char* name, unsigned mode, unsigned uid, long long lastWrite,
                       long long now);

// Locks the temporary file `tempName` in the folder `dirFd` as live, through a descriptor of its
// own that the writer keeps open until the file is renamed or removed (a lock of the open file,
// flock: FUSE drivers and sshfs keep such locks on this machine). The descriptor, or -1 where
// the file system keeps no locks.
int LockLiveTemp(int dirFd, const std::string& tempName);

// Removes the temporary file `name` of the folder `dirFd` only when it is surely dead: of the
// effective user, untouched (neither written nor changed) for kStaleTempSeconds at `now`, and
// locked by nobody. True when it was removed.
bool RemoveDeadHiddenTemp(int dirFd, const char* name, long long now);

// Removes the temporary files left behind in the folder `dirFd` (see RemoveDeadHiddenTemp).
void RemoveStaleHiddenTemps(int dirFd);

// Reads from `fd` to its end, retrying EINTR; what was read before an error.
std::string ReadToEnd(int fd);

// Writes all bytes, retrying short writes and EINTR; false with errno set on failure.
bool WriteAll(int fd, const char* data, std::size_t size);

// Creates `path` and its missing parents with `mode`; true when the folder exists at the end.
bool MakeFolders(const std::string& path, mode_t mode);

// Splits an absolute or relative host path into its folder ("." when it has none) and its
// last component.
void SplitHostPath(const std::string& path, std::string& folder, std::string& name);

// A random lower-case alphanumeric text of `length` characters.
std::string RandomSuffix(std::size_t length);

// Closes a descriptor, keeping errno as it was.
void CloseKeepErrno(int fd);

}  // namespace tandrel::posix
