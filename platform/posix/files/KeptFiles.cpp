// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/files/KeptFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "platform/posix/files/FileUtil.h"

namespace tandrel::posix {

// Finds the place a chain of symbolic links leads to, and moves a file aside under a free name.
// FollowLinks reads one link per round until the name is no link, while KeepAside renames exactly
// the name it is given, so a link passed to it is itself moved, not the file behind it.
bool FollowLinks(const std::string& path, std::string& target) {
  target = path;
  // The bound of 40 rounds is what ends a circle of links, with ELOOP.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      if (hop > 0) {
        // The folder's own name, for messages ("a/../b/x" reads as "b/x"); the file name stays.
        std::string folder, name;
        SplitHostPath(target, folder, name);
        if (char* real = ::realpath(folder.c_str(), nullptr)) {
          target = std::string(real) + (std::string_view(real) == "/" ? "" : "/") + name;
          std::free(real);
        }
      }
      return true;
    }
    // One byte beyond the reported size, so that a completely filled buffer shows a link that may
    // have been cut; a reported size of 0 gets 256 bytes.
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) >= link.size()) {  // the link grew meanwhile: read again
      continue;
    }
    link.resize(static_cast<std::size_t>(n));
    if (link.empty()) {
      errno = ENOENT;
      return false;
    }
    // A relative link counts from the folder that holds it: "../c" read at "a/b" becomes "a/../c".
    if (link[0] != '/') {
      std::string folder, name;
      SplitHostPath(target, folder, name);
      link = folder + "/" + link;
    }
    target = std::move(link);
  }
  errno = ELOOP;
  return false;
}

std::string KeepAside(const std::string& file) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = file + ".bad-" + stamp;
  for (int n = 1; n <= 100; ++n) {
    // The plain stamped name is tried first, then "-2" up to "-100", for files set aside within
    // the same second.
    const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
      return aside;
    if (errno == EEXIST) continue;
    if (errno == EINVAL || errno == ENOSYS) {
      // No RENAME_NOREPLACE on this file system: link then unlink never replaces a file.
      if (::link(file.c_str(), aside.c_str()) == 0) {
        ::unlink(file.c_str());
        return aside;
      }
      if (errno == EEXIST) continue;
    }
    break;
  }
  return {};
}

}  // namespace tandrel::posix
