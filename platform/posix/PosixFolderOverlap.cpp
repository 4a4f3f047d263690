// SPDX-License-Identifier: GPL-3.0-or-later
// How two folders lie to each other on the disk: each folder known by its device and inode,
// and the folders above it by walking "..", so that links, bind mounts and other spellings of
// a folder are seen through.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/posix/HostNames.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {

namespace {

struct FolderKey {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderKey&) const = default;
};

// Far more levels than any real folder has: a loop of mounts cannot keep the walk going.
constexpr std::size_t kMostLevels = 4096;

// The folder at `hostPath` (links followed) and every folder above it up to the root, nearest
// first; empty when the folder cannot be reached. Where a folder above cannot be looked at the
// walk stops there.
std::vector<FolderKey> FolderAndAbove(const std::string& hostPath) {
  std::vector<FolderKey> keys;
  int fd = ::open(hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0 && keys.size() < kMostLevels) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) break;
    const FolderKey key{st.st_dev, st.st_ino};
    if (!keys.empty() && keys.back() == key) break;  // ".." of the root is the root
    keys.push_back(key);
    const int parent = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = parent;
  }
  if (fd >= 0) ::close(fd);
  return keys;
}

bool Holds(const std::vector<FolderKey>& keys, const FolderKey& key) {
  return std::find(keys.begin() + 1, keys.end(), key) != keys.end();
}

}  // namespace

std::string PosixPlatform::HostName(std::string_view shown) {
  std::string host;
  posix::AppendHostName(host, shown);
  return host;
}

FolderOverlap PosixPlatform::FoldersOverlap(const std::string& first, const std::string& second) {
  const auto firstHost = HostPath(first);
  const auto secondHost = HostPath(second);
  if (!firstHost || !secondHost) return FolderOverlap::Apart;
  const std::vector<FolderKey> a = FolderAndAbove(*firstHost);
  const std::vector<FolderKey> b = FolderAndAbove(*secondHost);
  if (a.empty() || b.empty()) return FolderOverlap::Apart;
  if (a.front() == b.front()) return FolderOverlap::Same;
  if (Holds(a, b.front())) return FolderOverlap::FirstInside;
  if (Holds(b, a.front())) return FolderOverlap::SecondInside;
  return FolderOverlap::Apart;
}

}  // namespace tandrel
