// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/files/FileUtil.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <random>

#include "platform/Utf8.h"

namespace tandrel::posix {

// Makes, recognises and clears hidden temporary files, and holds the read and write loops, folder
// creation and path splitting used around them. CreateHiddenTempBeside draws names from
// HiddenTempName until one is new, and LockLiveTemp marks such a file as in use.
// RemoveStaleHiddenTemps later walks a folder and hands entries that look old to
// RemoveDeadHiddenTemp, which tests that same lock. IsHiddenTempName has to accept what
// HiddenTempName builds, so the marker, the suffix length and the alphabet of RandomSuffix change
// together.
std::string RandomSuffix(std::size_t length) {
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 generator{std::random_device{}()};
  // Both bounds are inclusive: 36 characters and the closing NUL make sizeof 37, so the highest
  // index is 35 and the NUL is never picked.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kDigits - 2);
  std::string out(length, 'x');
  for (char& c : out) c = kDigits[pick(generator)];
  return out;
}

void CloseKeepErrno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

namespace {

constexpr char kTempMarker[] = ".tdl-";
constexpr std::size_t kTempSuffix = 6;

}  // namespace

bool IsHiddenTempName(const char* name) {
  const std::size_t length = std::strlen(name);
  constexpr std::size_t kMarker = sizeof kTempMarker - 1;
  // "." + at least one byte of the name + marker + suffix.
  if (name[0] != '.' || length < 2 + kMarker + kTempSuffix) return false;
  // The shortest name let through has 13 bytes (".a.tdl-abc123"), so neither this pointer nor the
  // marker before it starts ahead of the name.
  const char* suffix = name + length - kTempSuffix;
  if (std::memcmp(suffix - kMarker, kTempMarker, kMarker) != 0) return false;
  for (std::size_t k = 0; k < kTempSuffix; ++k) {
    const char c = suffix[k];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool IsStaleHiddenTemp(const char* name, unsigned mode, unsigned uid, long long lastWrite,
                       long long now) {
  // A last write in the future gives a negative age and counts as fresh.
  return S_ISREG(mode) && uid == ::geteuid() && now - lastWrite >= kStaleTempSeconds &&
         IsHiddenTempName(name);
}

int LockLiveTemp(int dirFd, const std::string& tempName) {
  // O_NONBLOCK keeps a FIFO of that name from stalling the open. O_CLOEXEC matters for the lock: a
  // program started meanwhile would inherit the descriptor and hold the lock on after the writer
  // closed its own.
  const int fd = ::openat(dirFd, tempName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    CloseKeepErrno(fd);
    return -1;
  }
  return fd;
}

bool RemoveDeadHiddenTemp(int dirFd, const char* name, long long now) {
  if (!IsHiddenTempName(name)) return false;
  const int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  bool removed = false;
  struct stat st;
  // The lock first: a writer holds it from moments after the file is made (its age covers
  // those moments) until its rename. A file system without locks leaves the age alone to tell.
  const bool unlocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
  if (unlocked && ::fstat(fd, &st) == 0) {
    // A finished copy may carry its source's old write time, but setting that time renews the
    // change time. Written a year ago and changed 60 seconds ago gives an age of 60, below the 900
    // needed, so the file stays.
    const long long touched = std::max(static_cast<long long>(st.st_mtim.tv_sec),
                                       static_cast<long long>(st.st_ctim.tv_sec));
    if (IsStaleHiddenTemp(name, st.st_mode, st.st_uid, touched, now))
      removed = ::unlinkat(dirFd, name, 0) == 0;
  }
  ::close(fd);
  return removed;
}

void RemoveStaleHiddenTemps(int dirFd) {
  // Opened anew because closedir closes the descriptor it was given; dirFd stays open for the
  // caller, and its read position is untouched.
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  const long long now = static_cast<long long>(std::time(nullptr));
  while (const struct dirent* entry = ::readdir(dir)) {
    if (!IsHiddenTempName(entry->d_name)) continue;
    struct stat st;
    // Looked at closely only when its last write is old (a whole copy's time is its source's).
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        IsStaleHiddenTemp(entry->d_name, st.st_mode, st.st_uid,
                          static_cast<long long>(st.st_mtim.tv_sec), now))
      RemoveDeadHiddenTemp(fd, entry->d_name, now);
  }
  ::closedir(dir);
}

std::string HiddenTempName(const std::string& name) {
  constexpr std::size_t kMaxName = NAME_MAX;
  // With a NAME_MAX of 255 this leaves 255 - 1 - 5 - 6 = 243 bytes for the name.
  const std::size_t room = kMaxName - 1 - (sizeof kTempMarker - 1) - kTempSuffix;
  std::size_t keep = name.size();
  if (keep > room) {
    // Cut at a character boundary so that the hidden name is still readable text.
    keep = 0;
    while (keep < name.size()) {
      // A byte that starts no valid sequence counts as one, so the loop moves on. With room for
      // 243, a two-byte character at offset 242 is dropped whole.
      std::size_t n = utf8::SequenceLength(name, keep);
      if (n == 0) n = 1;
      if (keep + n > room) break;
      keep += n;
    }
  }
  // Built by appending: GCC 12 at -O3 takes the chained operator+ for an overlapping copy.
  std::string tempName;
  tempName.reserve(1 + keep + sizeof kTempMarker - 1 + kTempSuffix);
  tempName.push_back('.');
  tempName.append(name, 0, keep);
  tempName.append(kTempMarker);
  tempName.append(RandomSuffix(kTempSuffix));
  return tempName;
}

int CreateHiddenTempBeside(int dirFd, const std::string& name, std::string& tempName) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = HiddenTempName(name);
    const int fd = ::openat(dirFd, tempName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    // Only a name already taken is worth another draw; other errors would come again. After 100
    // taken names errno is still EEXIST.
    if (errno != EEXIST) break;
  }
  const int saved = errno;
  tempName.clear();
  errno = saved;
  return -1;
}

std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[16384];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of nothing sets no errno and would repeat forever, so it is turned into an error
    // here.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool MakeFolders(const std::string& path, mode_t mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;
  const std::size_t slash = path.find_last_of('/');
  // Parents come first: "a/b/c" makes "a", then "a/b", then itself. A slash at 0 means the parent
  // is the root, where the recursion ends.
  if (slash != std::string::npos && slash > 0) {
    if (!MakeFolders(path.substr(0, slash), mode)) return false;
  }
  if (::mkdir(path.c_str(), mode) == 0) return true;
  // Another process may have made the folder since the first stat; that counts as success, a file
  // of that name does not.
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SplitHostPath(const std::string& path, std::string& folder, std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  // Assigned from `path` itself: GCC 12 at -O3 reports a false overlap for the assignment of
  // a short literal.
  if (slash == std::string::npos) {
    folder.assign(1, '.');
    name.assign(path);
  } else {
    // "/x" gives "/" and "x", "a/b/x" gives "a/b" and "x"; a trailing slash leaves the name empty.
    folder.assign(path, 0, slash == 0 ? 1 : slash);
    name.assign(path, slash + 1);
  }
}

}  // namespace tandrel::posix
