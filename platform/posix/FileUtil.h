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
