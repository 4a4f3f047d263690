// SPDX-License-Identifier: GPL-3.0-or-later
// Renaming an entry within its volume, for the moves of a plan: never over anything, never by a
// copy (a rename to another file system fails).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool PosixPlatform::RenameEntry(const std::string& from, const std::string& to) {
  const auto source = HostPath(from);
  const auto target = HostPath(to);
  if (!source || !target) return false;
  const std::string a = WithoutTrailingSlash(*source);
  const std::string b = WithoutTrailingSlash(*target);
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE (FUSE drivers, some network ones): a check just
  // before, then a plain rename. A file can also be linked first, which never replaces.
  struct stat st;
  if (::lstat(a.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    if (::link(a.c_str(), b.c_str()) == 0) {
      if (::unlink(a.c_str()) == 0) return true;
      ::unlink(b.c_str());
      return false;
    }
    if (errno == EEXIST) return false;
  }
  if (::lstat(b.c_str(), &st) == 0 || errno != ENOENT) return false;
  return ::rename(a.c_str(), b.c_str()) == 0;
}

}  // namespace tandrel
