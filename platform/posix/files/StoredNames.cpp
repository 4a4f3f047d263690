// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/files/StoredNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "platform/posix/HostNames.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/posix/PosixText.h"
#include "platform/posix/files/FileUtil.h"
#include "platform/posix/volumes/CaseFolding.h"

namespace tandrel {

namespace posix {

std::string StoredNameIn(int dirFd, const std::string& name, const struct stat& reached,
                         NameFolding folding) {
  // Opening "." anew gives the stream a read position of its own, and closedir then closes this
  // descriptor while the caller's dirFd stays open.
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return name;
  DIR* dir = ::fdopendir(fd);
  // fdopendir takes over the descriptor only when it succeeds, so here it is still ours to close.
  if (!dir) {
    ::close(fd);
    return name;
  }
  const std::string wanted = folding(name);
  std::vector<std::string> byCase, byIdentity;
  bool exact = false;
  while (const struct dirent* entry = ::readdir(dir)) {
    const char* entryName = entry->d_name;
    // An entry spelt exactly so outranks whatever was gathered before it, so the search can stop.
    if (name == entryName) {
      exact = true;
      break;
    }
    if (folding(entryName) == wanted) byCase.emplace_back(entryName);
    struct stat st;
    if (::fstatat(fd, entryName, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == reached.st_dev &&
        st.st_ino == reached.st_ino)
      byIdentity.emplace_back(entryName);
  }
  ::closedir(dir);
  if (exact) return name;
  // A lone match by folding wins. If README and readme both fold like the wanted Readme, byCase
  // holds two and the inode decides instead.
  if (byCase.size() == 1) return byCase.front();
  // Two hard links to the file in this folder make two entries here, which settles nothing, so the
  // name stays as given.
  if (byIdentity.size() == 1) return byIdentity.front();
  return name;
}

}  // namespace posix

NameFolding PosixPlatform::FoldingOfNames(const std::string& folder) {
  const auto host = HostPath(folder);
  if (!host) return nullptr;
  const int dirFd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return nullptr;
  const bool folds = FolderFoldsCase(dirFd);
  ::close(dirFd);
  // Null stands both for a folder that tells case apart and for one that could not be looked at.
  return folds ? &posix::FoldCaseUtf8 : nullptr;
}

std::string PosixPlatform::StoredName(const std::string& path) {
  const auto host = HostPath(path);
  if (!host || host->back() == '/') return {};
  std::string folder, name;
  posix::SplitHostPath(*host, folder, name);
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return {};
  std::string stored;
  struct stat reached;
  // A link is looked at itself, not its target, so that its inode can match the one StoredNameIn
  // sees for the entry.
  if (::fstatat(dirFd, name.c_str(), &reached, AT_SYMLINK_NOFOLLOW) == 0)
    stored = FolderFoldsCase(dirFd) ? posix::StoredNameIn(dirFd, name, reached, &posix::FoldCaseUtf8)
                                    : name;
  ::close(dirFd);
  // As the program names it (a backslash in a host name is shown as U+F05C).
  std::string shown;
  posix::AppendShownName(shown, stored);
  return shown;
}

}  // namespace tandrel
