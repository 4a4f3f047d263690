// Files: atomic copies, the desktop's trash, deletion, temporary files, whole-file reads.
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <random>
#include <vector>

#include "platform/posix/FileUtil.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {

namespace {

// The contents of one copy as they are written: the two files, and how far the copy has come
// for the one who watches it.
class ContentsCopy {
 public:
  // The piece written between two reports. Small enough that a stop comes soon on a slow
  // disk, large enough that the kernel copies at full speed.
  static constexpr off_t kPiece = off_t{8} << 20;

  ContentsCopy(int in, int out, off_t size, const CopyProgress& progress)
      : in_(in), out_(out), size_(size), progress_(progress) {}

  // Copies the contents of `in` into the empty file `out`, leaving holes where the source has
  // them. False when the copy failed or was stopped.
  bool Run() {
    off_t offset = 0;
    while (offset < size_) {
      off_t data = ::lseek(in_, offset, SEEK_DATA);
      off_t hole = size_;
      if (data < 0) {
        if (errno == ENXIO) break;  // nothing but a hole up to the end
        data = offset;              // holes unknown here: copy everything
      } else {
        hole = ::lseek(in_, data, SEEK_HOLE);
        if (hole < 0 || hole > size_) hole = size_;
      }
      if (data >= size_) break;
      if (!CopyRange(data, hole)) return false;
      offset = hole;
    }
    return ::ftruncate(out_, size_) == 0;
  }

  // Tells that the copy is complete; false when the watcher stops it all the same.
  bool Finished() const { return Report(size_); }

 private:
  // Notes that the bytes up to `offset` are written: they are handed to the disk a piece at a
  // time, and the watcher is told once a piece has passed since the last report; false when it
  // says stop.
  bool Advance(off_t offset) {
    Writeback(offset);
    if (!progress_ || offset < nextReport_) return true;
    nextReport_ = offset + kPiece;
    return Report(offset);
  }
  bool Report(off_t offset) const {
    return !progress_ || progress_(static_cast<std::uint64_t>(offset),
                                   static_cast<std::uint64_t>(size_));
  }

  // Starts writing each finished piece to the disk and waits for the piece before it. The data
  // then streams to the disk while the copy goes on, so the sync at the end has little left
  // to do; the reports follow the disk rather than the page cache, and a slow disk cannot
  // gather gigabytes of unwritten data that would keep a Cancel waiting in that sync.
  void Writeback(off_t offset) {
#ifdef SYNC_FILE_RANGE_WRITE
    if (offset - submitted_ < kPiece) return;
    ::sync_file_range(out_, submitted_, offset - submitted_, SYNC_FILE_RANGE_WRITE);
    if (waited_ < submitted_)
      ::sync_file_range(out_, waited_, submitted_ - waited_,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                            SYNC_FILE_RANGE_WAIT_AFTER);
    waited_ = submitted_;
    submitted_ = offset;
#else
    (void)offset;
#endif
  }

  // Copies the bytes [offset, end) in the kernel where it can, else by reading.
  bool CopyRange(off_t offset, off_t end) {
    while (kernelCopy_ && offset < end) {
      loff_t inOffset = offset, outOffset = offset;
      const ssize_t n = ::copy_file_range(in_, &inOffset, out_, &outOffset,
                                          static_cast<std::size_t>(std::min(end - offset, kPiece)),
                                          0);
      if (n > 0) {
        offset += n;
        if (!Advance(offset)) return false;
        continue;
      }
      if (n == 0) return false;  // the source got shorter meanwhile: no copy
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
          errno == EBADF || errno == EPERM) {
        kernelCopy_ = false;  // not between these two files: read and write instead
        break;
      }
      return false;
    }
    return CopyRangeByReading(offset, end);
  }

  // Copies the bytes [offset, end) with plain reads and writes.
  bool CopyRangeByReading(off_t offset, off_t end) {
    if (buffer_.empty()) buffer_.resize(1 << 20);
    while (offset < end) {
      const auto want = static_cast<std::size_t>(
          std::min<off_t>(end - offset, static_cast<off_t>(buffer_.size())));
      const ssize_t n = ::pread(in_, buffer_.data(), want, offset);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return false;  // the source got shorter meanwhile: no copy
      std::size_t done = 0;
      while (done < static_cast<std::size_t>(n)) {
        const ssize_t w = ::pwrite(out_, buffer_.data() + done, static_cast<std::size_t>(n) - done,
                                   offset + static_cast<off_t>(done));
        if (w < 0) {
          if (errno == EINTR) continue;
          return false;
        }
        done += static_cast<std::size_t>(w);
      }
      offset += n;
      if (!Advance(offset)) return false;
    }
    return true;
  }

  int in_;
  int out_;
  off_t size_;
  const CopyProgress& progress_;
  off_t nextReport_ = kPiece;
  off_t submitted_ = 0;  // handed to the disk up to here
  off_t waited_ = 0;     // on the disk up to here
  bool kernelCopy_ = true;
  std::vector<char> buffer_;
};

// A copy written into a hidden temporary file in the folder of the file it replaces.
class PosixPreparedCopy : public PreparedCopy {
 public:
  PosixPreparedCopy(int dirFd, std::string name, std::string tempName, std::string replacedPath)
      : dirFd_(dirFd),
        name_(std::move(name)),
        tempName_(std::move(tempName)),
        replacedPath_(std::move(replacedPath)) {}
  ~PosixPreparedCopy() override {
    if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
    ::close(dirFd_);
  }
  PosixPreparedCopy(const PosixPreparedCopy&) = delete;
  PosixPreparedCopy& operator=(const PosixPreparedCopy&) = delete;

  const std::string& ReplacedPath() const override { return replacedPath_; }

  bool Commit() override {
    if (tempName_.empty()) return false;
    // The read-only attribute stops the replacement for every user, root too; and only a plain
    // file is ever replaced (not a folder, not a link that appeared meanwhile).
    struct stat existing;
    const bool allowed = ::fstatat(dirFd_, name_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0
                             ? errno == ENOENT
                             : S_ISREG(existing.st_mode) && (existing.st_mode & S_IWUSR) != 0;
    const bool ok =
        allowed && ::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) == 0;
    if (ok)
      ::fsync(dirFd_);
    else
      ::unlinkat(dirFd_, tempName_.c_str(), 0);
    tempName_.clear();
    return ok;
  }

 private:
  int dirFd_;
  std::string name_;
  std::string tempName_;  // empty once renamed or removed
  std::string replacedPath_;
};

// The host path of the file a copy to `target` replaces: the target itself, or for a link the
// file it leads to. No path for a link that leads nowhere.
std::optional<std::string> ReplacedHostPath(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? std::optional(target) : std::nullopt;
  if (!S_ISLNK(st.st_mode)) return target;
  char* real = ::realpath(target.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

bool SameStat(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

std::unique_ptr<PreparedCopy> PosixPlatform::PrepareCopy(const std::string& source,
                                                         const std::string& target,
                                                         const CopyProgress& progress) {
  const auto from = HostPath(source);
  const auto to = HostPath(target);
  if (!from || !to || to->back() == '/') return nullptr;
  const auto replaced = ReplacedHostPath(*to);
  if (!replaced) return nullptr;
  const auto replacedPath = DrivePath(*replaced);
  if (!replacedPath) return nullptr;

  // O_NONBLOCK: a named pipe must not hang the copy; it is refused below like any non-file.
  const int in = ::open(from->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return nullptr;
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return nullptr;
  }
  std::string folder, name;
  posix::SplitHostPath(*replaced, folder, name);
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0 || !DirectoryOnDriveVolume(*replacedPath, dirFd)) {
    if (dirFd >= 0) ::close(dirFd);
    ::close(in);
    return nullptr;
  }
  struct stat existing;
  const bool targetExists = ::fstatat(dirFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (targetExists && (!S_ISREG(existing.st_mode) ||
                       (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino))) {
    // Not a file to replace; or source and target are one file, where nothing may be lost.
    ::close(dirFd);
    ::close(in);
    return nullptr;
  }

  std::string tempName;
  const int out = posix::CreateHiddenTempBeside(dirFd, name, tempName);
  bool ok = out >= 0;
  if (ok) {
    // The replaced file's owner and group stay where this process may keep them.
    if (targetExists) (void)!::fchown(out, existing.st_uid, existing.st_gid);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    struct stat after;
    ContentsCopy contents(in, out, st.st_size, progress);
    ok = contents.Run() && ::fstat(in, &after) == 0 && SameStat(st, after) &&
         ::fchmod(out, st.st_mode & 07777 & ~06000u) == 0 && ::futimens(out, times) == 0 &&
         ::fsync(out) == 0 && contents.Finished();
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlinkat(dirFd, tempName.c_str(), 0);
  }
  ::close(in);
  if (!ok) {
    ::close(dirFd);
    return nullptr;
  }
  return std::make_unique<PosixPreparedCopy>(dirFd, std::move(name), std::move(tempName),
                                             *replacedPath);
}

bool PosixPlatform::MoveToRecycleBin(const std::string& path) {
  const auto host = HostPath(path);
  if (!host) return false;
  GFile* file = ::g_file_new_for_path(host->c_str());
  GError* error = nullptr;
  const bool ok = ::g_file_trash(file, nullptr, &error);
  if (error) ::g_error_free(error);
  ::g_object_unref(file);
  return ok;
}

bool PosixPlatform::DeleteFile(const std::string& path) {
  const auto host = HostPath(path);
  return host && ::unlink(host->c_str()) == 0;
}

std::string PosixPlatform::GetTempPath() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string folder = tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
  if (char* real = ::realpath(folder.c_str(), nullptr)) {
    folder = real;
    std::free(real);
  }
  auto drivePath = DrivePath(folder);
  if (!drivePath) return {};
  if (drivePath->back() != '\\') *drivePath += '\\';
  return *drivePath;
}

std::string PosixPlatform::GetTempFileName(const std::string& folder, const std::string& prefix) {
  if (prefix.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return {};
  const std::string drivePath = folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
  const auto host = HostPath(drivePath);
  if (!host) return {};
  const int dirFd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return {};
  static std::mt19937 generator{std::random_device{}()};
  const auto start = static_cast<unsigned>(generator());
  std::string result;
  for (unsigned i = 0; i < 0x10000; ++i) {
    const unsigned unique = (start + i) & 0xFFFF;
    if (unique == 0) continue;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", unique);
    const std::string name = prefix + digits + ".tmp";
    const int fd = ::openat(dirFd, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::fchmod(fd, 0600);  // whatever the umask says
      ::close(fd);
      result = drivePath + name;
      break;
    }
    if (errno != EEXIST) break;
  }
  ::close(dirFd);
  return result;
}

ReadResult PosixPlatform::ReadWholeFile(const std::string& path, std::string& bytes) {
  const auto host = HostPath(path);
  if (!host) return ReadResult::CannotOpen;
  const int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ReadResult::CannotOpen;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::CannotOpen;
  }
  ReadResult result = ReadResult::Ok;
  try {
    std::string data;
    data.resize(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1);
    std::size_t got = 0;
    while (true) {
      if (got == data.size()) data.resize(data.size() + 65536);
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        result = ReadResult::CannotOpen;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (result == ReadResult::Ok) {
      data.resize(got);
      bytes.swap(data);
    }
  } catch (const std::bad_alloc&) {
    result = ReadResult::NoMemory;
  }
  ::close(fd);
  return result;
}

}  // namespace tandrel
