// SPDX-License-Identifier: GPL-3.0-or-later
// The log of the runs that bring pairs in step: $XDG_STATE_HOME/Quorrin/Tandrel.log, appended
// to under a lock, its oldest half dropped once it passes a few megabytes.
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/posix/PosixPlatform.h"
#include "platform/posix/files/FileUtil.h"

namespace tandrel {

namespace {

constexpr off_t kLogLimit = off_t{4} << 20;

std::string UserStateHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return state;  // a relative one does not count, as XDG says
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/state";
  if (const struct passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir)
    return std::string(pw->pw_dir) + "/.local/state";
  return {};
}

// Opens the log for appending, locked, never through a link planted at its place; -1 on
// failure. Another program may have renamed a shortened log over the one just opened: then the
// new one is opened.
int OpenLockedLog(const std::string& path) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat open, named;
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &open) != 0 || !S_ISREG(open.st_mode)) {
      ::close(fd);
      return -1;
    }
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev &&
        named.st_ino == open.st_ino)
      return fd;
    ::close(fd);
  }
  return -1;
}

// Keeps the newer half of the log open at `fd` (from the start of a line), written into a
// file beside it and renamed over it.
void KeepNewerHalf(int fd, const std::string& path, off_t size) {
  const int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return;
  struct stat a, b;
  if (::fstat(in, &a) != 0 || ::fstat(fd, &b) != 0 || a.st_ino != b.st_ino ||
      a.st_dev != b.st_dev || ::lseek(in, size / 2, SEEK_SET) < 0) {
    ::close(in);
    return;
  }
  std::string kept = posix::ReadToEnd(in);
  ::close(in);
  const std::size_t lineStart = kept.find('\n');
  kept.erase(0, lineStart == std::string::npos ? kept.size() : lineStart + 1);

  std::string folder, name, tempName;
  posix::SplitHostPath(path, folder, name);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  const int out = posix::CreateHiddenTempBeside(dir, name, tempName);
  if (out >= 0) {
    const bool written = posix::WriteAll(out, kept.data(), kept.size()) && ::fsync(out) == 0;
    if (::close(out) != 0 || !written || ::renameat(dir, tempName.c_str(), dir, name.c_str()) != 0)
      ::unlinkat(dir, tempName.c_str(), 0);
  }
  ::close(dir);
}

}  // namespace

std::string PosixPlatform::LogLocation() {
  const std::string state = UserStateHome();
  return state.empty() ? std::string() : state + "/Quorrin/Tandrel.log";
}

std::string PosixPlatform::ReadLog() {
  const std::string path = LogLocation();
  if (path.empty()) return {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  // Shared with other readers, never read while a line is half appended.
  std::string text;
  if (::flock(fd, LOCK_SH) == 0) text = posix::ReadToEnd(fd);
  ::close(fd);
  return text;
}

bool PosixPlatform::AppendToLog(const std::string& lines) {
  const std::string path = LogLocation();
  if (path.empty()) return false;
  std::string folder, name;
  posix::SplitHostPath(path, folder, name);
  if (!posix::MakeFolders(folder, 0700)) return false;
  const int fd = OpenLockedLog(path);
  if (fd < 0) return false;
  bool written = posix::WriteAll(fd, lines.data(), lines.size());
  struct stat st;
  if (written && ::fstat(fd, &st) == 0 && st.st_size > kLogLimit)
    KeepNewerHalf(fd, path, st.st_size);
  if (::close(fd) != 0) written = false;  // the lock goes with the descriptor
  return written;
}

}  // namespace tandrel
