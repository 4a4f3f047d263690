/*
 * Supplies the steps for replacing a file without exposing a half-written one: split its path,
 * make its folder, create a temporary file beside it and write the data in full. The final rename
 * is left to the caller, who also owns the descriptor it receives. Failures come back as false or
 * -1 with the cause in errno, so the caller must read errno before another call changes it.
 */
#include "platform/posix/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>

#include "platform/Utf8.h"

namespace tandrel::posix {

std::string RandomSuffix(std::size_t length) {
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 generator{std::random_device{}()};
  // sizeof counts the ending zero, so 37 - 2 = 35 is the index of the last character.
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

int CreateHiddenTempBeside(int dirFd, const std::string& name, std::string& tempName) {
  static constexpr char kMarker[] = ".tdl-";
  constexpr std::size_t kSuffix = 6;
  constexpr std::size_t kMaxName = NAME_MAX;
  // Where NAME_MAX is 255 this leaves 255 - 1 - 5 - 6 = 243 bytes for the name.
  const std::size_t room = kMaxName - 1 - (sizeof kMarker - 1) - kSuffix;
  std::size_t keep = name.size();
  if (keep > room) {
    // Cut at a character boundary so that the hidden name is still readable text.
    keep = 0;
    while (keep < name.size()) {
      std::size_t n = utf8::SequenceLength(name, keep);
      // A byte that isn't valid UTF-8 counts as one, so the loop still moves on.
      if (n == 0) n = 1;
      if (keep + n > room) break;
      keep += n;
    }
  }
  // Built by appending: GCC 12 at -O3 takes the chained operator+ for an overlapping copy.
  std::string stem;
  stem.reserve(1 + keep + sizeof kMarker - 1);
  stem.push_back('.');
  stem.append(name, 0, keep);
  stem.append(kMarker);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName.assign(stem);
    tempName.append(RandomSuffix(kSuffix));
    const int fd = ::openat(dirFd, tempName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    // Only a taken name is worth another suffix.
    if (errno != EEXIST) break;
  }
  tempName.clear();
  return -1;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Without this, a write that takes nothing would be repeated with no end.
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
  if (slash != std::string::npos && slash > 0) {
    if (!MakeFolders(path.substr(0, slash), mode)) return false;
  }
  if (::mkdir(path.c_str(), mode) == 0) return true;
  // Another process may have made the folder since the first stat, and for "a/b/" the recursive
  // call on "a/b" has done so; both count as success.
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
    // For "/x" the folder is "/", not an empty text.
    folder.assign(path, 0, slash == 0 ? 1 : slash);
    name.assign(path, slash + 1);
  }
}

}  // namespace tandrel::posix
