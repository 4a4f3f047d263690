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

// How long a temporary file of ours stays unchanged before it counts as left behind by a copy
// that was killed or cut off (a running copy writes to it all the time).
inline constexpr long kStaleTempSeconds = 15 * 60;

// Whether an entry is a temporary file left behind by a copy of this user: our name form, a
// plain file of the effective user, unchanged for kStaleTempSeconds at `now`.
bool IsStaleHiddenTemp(const char* name, unsigned mode, unsigned uid, long long lastWrite,
                       long long now);

// Removes the temporary files left behind in the folder `dirFd` (see IsStaleHiddenTemp).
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
