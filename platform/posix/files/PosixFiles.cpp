// SPDX-License-Identifier: GPL-3.0-or-later
// Files: atomic copies, the desktop's trash, deletion, temporary files, whole-file reads.
#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "platform/posix/files/CopyFailureLog.h"
#include "platform/posix/volumes/FileSystemKind.h"
#include "platform/posix/files/FileUtil.h"
#include "platform/posix/files/FreeRoom.h"
#include "platform/posix/files/FreshDetails.h"
#include "platform/posix/files/StoredNames.h"
#include "platform/posix/PosixText.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/posix/files/WindowsAttributes.h"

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
    return SetSize();
  }

  // The error number of the call that failed the copy; 0 when it failed for another reason
  // (the source changed, the user stopped it).
  int Error() const { return error_; }
  // Whether the failing call was a read of the source (else a write of the copy).
  bool ReadFailed() const { return readFailed_; }
  // Whether the copy failed because the source got shorter while it was read.
  bool SourceShrank() const { return sourceChanged_; }

  // Tells that the copy is complete; false when the watcher stops it all the same.
  bool Finished() const { return Report(size_); }

 private:
  // Gives the copy the source's size, also where the source ends in a hole. Some file systems
  // refuse to set a size (fusefat): then the missing end is written as zeros.
  bool SetSize() {
    if (::ftruncate(out_, size_) == 0) return true;
    const int refused = errno;
    struct stat st;
    if (::fstat(out_, &st) != 0) return Fail(errno, false);
    if (st.st_size == size_) return true;
    if (st.st_size > size_) return Fail(refused, false);
    static constexpr char kZeros[65536] = {};
    for (off_t at = st.st_size; at < size_;) {
      const auto want = static_cast<std::size_t>(std::min<off_t>(size_ - at, sizeof kZeros));
      const ssize_t w = ::pwrite(out_, kZeros, want, at);
      if (w < 0) {
        if (errno == EINTR) continue;
        return Fail(errno, false);
      }
      at += w;
    }
    return true;
  }

  bool SourceChanged() {
    sourceChanged_ = true;
    return false;
  }

  bool Fail(int error, bool reading) {
    error_ = error;
    readFailed_ = reading;
    return false;
  }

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
      if (n == 0) return SourceChanged();  // it got shorter meanwhile: no copy
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
          errno == EBADF || errno == EPERM) {
        kernelCopy_ = false;  // not between these two files: read and write instead
        break;
      }
      return Fail(errno, errno == EIO);
    }
    return CopyRangeByReading(offset, end);
  }

  // Copies the bytes [offset, end) with plain reads and writes.
  bool CopyRangeByReading(off_t offset, off_t end) {
    // Made only when there is something to read: a copy the kernel made whole needs none, and
    // a megabyte made afresh for every small file costs more than copying it.
    if (offset < end && buffer_.empty()) buffer_.resize(1 << 20);
    while (offset < end) {
      const auto want = static_cast<std::size_t>(
          std::min<off_t>(end - offset, static_cast<off_t>(buffer_.size())));
      const ssize_t n = ::pread(in_, buffer_.data(), want, offset);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(errno, true);
      }
      if (n == 0) return SourceChanged();  // it got shorter meanwhile: no copy
      std::size_t done = 0;
      while (done < static_cast<std::size_t>(n)) {
        const ssize_t w = ::pwrite(out_, buffer_.data() + done, static_cast<std::size_t>(n) - done,
                                   offset + static_cast<off_t>(done));
        if (w < 0) {
          if (errno == EINTR) continue;
          return Fail(errno, false);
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
  int error_ = 0;
  bool readFailed_ = false;
  bool sourceChanged_ = false;
};

// Sets the last write of the named file `name` once more and checks that it holds, to within
// the 2-second step of FAT. False (errno set) when it cannot be set or does not hold.
bool TimeKept(int dirFd, const std::string& name, const struct timespec& lastWrite) {
  const struct timespec times[2] = {lastWrite, lastWrite};
  if (::utimensat(dirFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return false;
  struct stat st;
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const long long apart = static_cast<long long>(st.st_mtim.tv_sec) - lastWrite.tv_sec;
  if (apart > -3 && apart < 3) return true;
  errno = EIO;
  return false;
}

// A copy written beside the file it replaces: into an unnamed file where the file system has
// them (it gets a name only once it is whole and on the disk, so a copy that is killed leaves
// nothing behind), else into a hidden temporary file.
class PosixPreparedCopy : public PreparedCopy {
 public:
  PosixPreparedCopy(int dirFd, std::string folder, std::string name, std::string tempName,
                    int unnamedFd, int lockFd, const struct timespec& lastWrite,
                    std::string replacedPath, posix::CopyFailureLog& log)
      : named_(unnamedFd < 0),
        lastWrite_(lastWrite),
        dirFd_(dirFd),
        folder_(std::move(folder)),
        name_(std::move(name)),
        tempName_(std::move(tempName)),
        unnamedFd_(unnamedFd),
        lockFd_(lockFd),
        replacedPath_(std::move(replacedPath)),
        log_(log) {}
  ~PosixPreparedCopy() override {
    // The lock goes first: a FUSE driver keeps a file removed while open under another name.
    if (lockFd_ >= 0) ::close(lockFd_);
    if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
    if (unnamedFd_ >= 0) ::close(unnamedFd_);
    ::close(dirFd_);
  }
  PosixPreparedCopy(const PosixPreparedCopy&) = delete;
  PosixPreparedCopy& operator=(const PosixPreparedCopy&) = delete;

  const std::string& ReplacedPath() const override { return replacedPath_; }
  void SetCheckedTarget(const CheckedTarget& checked) override { checked_ = checked; }

  bool Commit() override {
    if (done_) return false;
    done_ = true;
    const bool ok = Replace();
    // Renamed, or no longer wanted: no longer live. The lock goes before the removal, as a FUSE
    // driver keeps a file removed while open under another name.
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
    if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
    tempName_.clear();
    if (unnamedFd_ >= 0) ::close(unnamedFd_);
    unnamedFd_ = -1;
    return ok;
  }

 private:
  bool Replace() {
    if (unnamedFd_ >= 0 && !GiveName()) return Failed(errno, true);
    // The file there now, read afresh right before the rename (a network file system's
    // server may have changed it since it was checked).
    struct statx existing;
    const int error = posix::FreshDetails(dirFd_, name_.c_str(), AT_SYMLINK_NOFOLLOW, existing);
    if (error != 0 && error != ENOENT) return Failed(error, false);
    const bool exists = error == 0;
    if (checked_ && !StillChecked(exists, existing)) return Refuse(CopyFailureCause::TargetChanged);
    if (exists) {
      // Only a plain file is ever replaced (not a folder, not a link that appeared meanwhile).
      if (!S_ISREG(existing.stx_mode)) return Refuse(CopyFailureCause::Unknown);
      // The read-only attribute stops the replacement for every user, root too.
      if (!(existing.stx_mode & S_IWUSR) || WindowsReadOnly())
        return Refuse(CopyFailureCause::TargetNotWritable);
      // A user other than root replaces only a file that they may write: the rename needs only
      // the folder's permission, and would take the file from its owner.
      if (::geteuid() != 0 && ::faccessat(dirFd_, name_.c_str(), W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? Failed(errno, false) : Refuse(CopyFailureCause::TargetNotWritable);
    }
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0)
      return Failed(errno, true);
    tempName_.clear();
    ::fsync(dirFd_);
    // Some drivers (fusefat) stamp the time of the rename on the file: the copy keeps the
    // source's time, or the marks would call it newer.
    if (named_ && !TimeKept(dirFd_, name_, lastWrite_)) return Failed(errno, false);
    return true;
  }

  // Links the unnamed copy into the folder under a hidden name, for the rename.
  bool GiveName() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      tempName_ = posix::HiddenTempName(name_);
      if (::linkat(unnamedFd_, "", dirFd_, tempName_.c_str(), AT_EMPTY_PATH) == 0) return true;
      if (errno == ENOENT || errno == EPERM) {
        // Linking a descriptor itself is for privileged processes; its name in /proc serves
        // every other.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", unnamedFd_);
        if (::linkat(AT_FDCWD, self, dirFd_, tempName_.c_str(), AT_SYMLINK_FOLLOW) == 0)
          return true;
      }
      if (errno != EEXIST) break;
    }
    const int saved = errno;
    tempName_.clear();
    errno = saved;
    return false;
  }

  bool StillChecked(bool exists, const struct statx& now) const {
    if (exists != checked_->exists) return false;
    if (!exists) return true;
    return static_cast<std::int64_t>(now.stx_size) == checked_->size &&
           FileTimeFromUnix(now.stx_mtime.tv_sec, now.stx_mtime.tv_nsec) == checked_->time;
  }

  bool WindowsReadOnly() const {
    std::uint32_t attributes = 0;
    return posix::ReadWindowsAttributes(folder_ + "/" + name_, attributes) ==
               posix::WindowsAttributesRead::Read &&
           (attributes & posix::kWindowsReadOnly) != 0;
  }

  bool Failed(int error, bool nameOperation) {
    log_.Set(CopyFailure{posix::CauseOfError(error, folder_, nameOperation)});
    return false;
  }
  bool Refuse(CopyFailureCause cause) {
    log_.Set(CopyFailure{cause});
    return false;
  }

  bool named_;  // written into a named temporary file
  struct timespec lastWrite_;
  int dirFd_;
  std::string folder_;  // host path of the folder
  std::string name_;
  std::string tempName_;  // the named temporary file; empty while there is none
  int unnamedFd_;         // the unnamed copy until it is named; -1 for none
  int lockFd_;            // holds the named temporary file's lock (it is live); -1 for none
  std::string replacedPath_;
  posix::CopyFailureLog& log_;
  std::optional<CheckedTarget> checked_;
  bool done_ = false;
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

// Whether the file system of a folder may take a name in another case for one it holds (the
// FAT family, exFAT, NTFS, shares, and whatever a FUSE driver serves).
bool MayFoldCase(int dirFd) {
  struct statfs fs;
  if (::fstatfs(dirFd, &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x4d44UL:      // FAT
    case 0x2011BAB0UL:  // exFAT
    case 0x7366746EUL:  // NTFS (ntfs3)
    case 0x5346544EUL:  // NTFS
    case 0x65735546UL:  // FUSE
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x517BUL:      // SMB
    case 0x482BUL:      // HFS+
    case 0x786F4256UL:  // VirtualBox shared folders
      return true;
    default:
      return false;
  }
}


// Closes a descriptor when the step that opened it ends, unless it was handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The file that receives the copy, beside the one it replaces: unnamed where the file system
// has such files, else a hidden named one (`tempName`) locked as live through `lockFd` until
// its rename, so that no other copy (of this run or another program) takes it for one left
// behind. -1 with errno set when neither can be made.
int CreateCopyBeside(int dirFd, const std::string& name, std::string& tempName, bool& unnamed,
                     int& lockFd) {
  lockFd = -1;
  int out = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  unnamed = out >= 0;
  if (!unnamed) {
    // Here copies leave named files when they are cut off: clear away what earlier ones left.
    posix::RemoveStaleHiddenTemps(dirFd);
    out = posix::CreateHiddenTempBeside(dirFd, name, tempName);
    if (out >= 0) lockFd = posix::LockLiveTemp(dirFd, tempName);
  }
  return out;
}

// One copy's contents being written into the file beside the target, and what it needs to
// finish it: the source as it was opened, the target folder and its room before the copy.
struct CopyWrite {
  int in;
  int out;
  int dirFd;
  const struct stat& source;
  const std::string& sourceFolder;
  const std::string& folder;
  const std::optional<std::uint64_t>& room;
  bool unnamed;
  const std::string& tempName;
};

// Writes the contents; on failure names the cause, and for a drive that filled up the room
// needed and free.
bool WriteContents(const CopyWrite& copy, ContentsCopy& contents, CopyFailure& failure) {
  if (contents.Run()) return true;
  if (contents.SourceShrank()) failure.cause = CopyFailureCause::SourceChanged;
  if (contents.Error() == 0) return false;  // stopped, or the source changed
  failure.cause = posix::CauseOfError(
      contents.Error(), contents.ReadFailed() ? copy.sourceFolder : copy.folder, false);
  // A write refused for another reason on a drive that has filled up meanwhile.
  if (!contents.ReadFailed() && failure.cause != CopyFailureCause::NoSpace && copy.room &&
      posix::RanOutOfRoom(copy.dirFd, *copy.room, static_cast<std::uint64_t>(copy.source.st_size)))
    failure.cause = CopyFailureCause::NoSpace;
  if (failure.cause == CopyFailureCause::NoSpace) {
    failure.needed = static_cast<std::uint64_t>(copy.source.st_size);
    failure.available = copy.room.value_or(0);
  }
  return false;
}

// Checks that the source did not change while it was read, then gives the written copy the
// source's permission bits and times and puts it on the disk. What the
// file system cannot keep (permission bits on FAT, on shares) is left out; the contents and the
// modification time are what the marks need, so without them there is no copy.
bool SealCopy(const CopyWrite& copy, const ContentsCopy& contents, CopyFailure& failure) {
  const auto failNow = [&](int error) {
    failure.cause = posix::CauseOfError(error, copy.folder, false);
    return false;
  };
  struct stat after;
  if (!(::fstat(copy.in, &after) == 0 && SameStat(copy.source, after))) {
    failure.cause = CopyFailureCause::SourceChanged;
    return false;
  }
  (void)!::fchmod(copy.out, copy.source.st_mode & 07777 & ~06000u);
  const struct timespec times[2] = {copy.source.st_atim, copy.source.st_mtim};
  if (::futimens(copy.out, times) != 0) return failNow(errno);
  if (::fsync(copy.out) != 0 && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
    return failNow(errno);
  return contents.Finished();
}

// Closes a named copy, whole or not; a whole one then gets its time once more by name, since
// some drivers (fusefat) stamp the time of the last write when the file is closed, and the time
// must then be there (within the file system's step).
bool CloseNamedCopy(const CopyWrite& copy, bool whole, CopyFailure& failure) {
  const bool closed = ::close(copy.out) == 0;
  const int closeError = errno;
  if (!whole) return false;
  if (!closed || !TimeKept(copy.dirFd, copy.tempName, copy.source.st_mtim)) {
    failure.cause = posix::CauseOfError(closed ? errno : closeError, copy.folder, false);
    return false;
  }
  return true;
}

}  // namespace

// Check the two ends, open the source and the target folder, make sure of the file replaced and
// of the room, create the file beside the target, write, seal; the rename comes with Commit.
std::unique_ptr<PreparedCopy> PosixPlatform::PrepareCopy(const std::string& source,
                                                         const std::string& target,
                                                         const CopyProgress& progress) {
  copyFailures_->Set({});
  const auto fail = [this](CopyFailure failure) -> std::unique_ptr<PreparedCopy> {
    copyFailures_->Set(failure);
    return nullptr;
  };
  const auto failWith = [&fail](int error, const std::string& folder, bool nameOperation) {
    return fail(CopyFailure{posix::CauseOfError(error, folder, nameOperation)});
  };

  // Check: both ends on a drive, the target a file's name; a link's target is what is replaced.
  const auto from = HostPath(source);
  const auto to = HostPath(target);
  if (!from || !to) {
    const bool driveGone = (!from && GetDriveType(source.substr(0, 3)) == DRIVE_NO_ROOT_DIR) ||
                           (!to && GetDriveType(target.substr(0, 3)) == DRIVE_NO_ROOT_DIR);
    return fail(CopyFailure{driveGone ? CopyFailureCause::DriveGone : CopyFailureCause::Unknown});
  }
  if (to->back() == '/') return nullptr;
  std::string sourceFolder, sourceName;
  posix::SplitHostPath(*from, sourceFolder, sourceName);
  std::string folder, name;
  posix::SplitHostPath(*to, folder, name);
  const auto replaced = ReplacedHostPath(*to);
  if (!replaced) return failWith(errno, folder, false);
  posix::SplitHostPath(*replaced, folder, name);

  // Open the source. O_NONBLOCK: a named pipe must not hang the copy; it is refused like any
  // non-file.
  Descriptor in(::open(from->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (in.get() < 0) return failWith(errno, sourceFolder, false);
  struct stat st;
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // Nor is a file taken from a volume that has taken the place of the one its letter names.
  if (!DirectoryOnDriveVolume(source, in.get()))
    return fail(CopyFailure{CopyFailureCause::DriveGone});

  // Open the target folder. One that is no longer on the volume its letter names (the volume
  // has gone and left its mount point, or another took its place) is reported like a drive
  // that is gone.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return failWith(errno, folder, false);
  const auto drivePathOfReplaced = DrivePath(*replaced);
  if (!drivePathOfReplaced || !DirectoryOnDriveVolume(*drivePathOfReplaced, dir.get()))
    return failWith(ENODEV, folder, false);

  // The file replaced: only a plain file, never the source itself, where nothing may be lost.
  struct stat existing;
  const bool targetExists =
      ::fstatat(dir.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (targetExists && (!S_ISREG(existing.st_mode) ||
                       (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino)))
    return nullptr;
  // A file system that folds case may have reached a file of another name: that file is the
  // one replaced, under its own name.
  if (targetExists && MayFoldCase(dir.get()))
    name = posix::StoredNameIn(dir.get(), name, existing, &posix::FoldCaseUtf8);
  const auto replacedPath = DrivePath(folder == "/" ? "/" + name : folder + "/" + name);
  if (!replacedPath) return nullptr;

  // The room: a file system that cannot tell reports no blocks at all. A copy that surely does
  // not fit is not begun: some drivers tell a full drive by another error (fusefat: "operation
  // not permitted"), and the user is told the room needed and free.
  const std::optional<std::uint64_t> room = posix::FreeRoom(dir.get());
  if (room && posix::LeastRoomFor(st, dir.get()) > *room)
    return fail(CopyFailure{CopyFailureCause::NoSpace, static_cast<std::uint64_t>(st.st_size),
                            *room});

  // Create the file that receives the copy.
  std::string tempName;
  bool unnamed = false;
  int lock = -1;
  const int out = CreateCopyBeside(dir.get(), name, tempName, unnamed, lock);
  Descriptor lockFd(lock);
  if (out < 0) {
    const int error = errno;
    // Drivers of Windows file systems refuse a name with a character Windows forbids in
    // their own ways ("operation not permitted", "no such file").
    if ((error == EPERM || error == ENOENT || error == EINVAL) &&
        posix::HasWindowsForbiddenCharacter(name))
      return fail(CopyFailure{CopyFailureCause::NameRefused});
    return failWith(error, folder, true);
  }
  // The replaced file's owner and group stay where this process may keep them.
  if (targetExists) (void)!::fchown(out, existing.st_uid, existing.st_gid);

  // Write and seal.
  const CopyWrite copy{in.get(), out, dir.get(), st, sourceFolder, folder, room, unnamed, tempName};
  CopyFailure failure;
  ContentsCopy contents(in.get(), out, st.st_size, progress);
  bool whole = WriteContents(copy, contents, failure) && SealCopy(copy, contents, failure);
  if (!unnamed) whole = CloseNamedCopy(copy, whole, failure);
  if (!whole) {
    if (unnamed) ::close(out);
    if (lockFd.get() >= 0) ::close(lockFd.release());  // before the removal (see ~PosixPreparedCopy)
    if (!tempName.empty()) ::unlinkat(dir.get(), tempName.c_str(), 0);
    return fail(failure);
  }
  return std::make_unique<PosixPreparedCopy>(dir.release(), std::move(folder), std::move(name),
                                             std::move(tempName), unnamed ? out : -1,
                                             lockFd.release(), st.st_mtim, *replacedPath, *copyFailures_);
}

CopyFailure PosixPlatform::LastCopyFailure() { return copyFailures_->Get(); }

CopyFailure PosixPlatform::LastCopyFailureOnThisThread() {
  return posix::CopyFailureLog::OfThisThread();
}

FileTime PosixPlatform::WriteTimeStep(const std::string& path) {
  const auto host = HostPath(path);
  if (!host) return 0;
  return FileSystemKindOfPath(*host).fatTimes ? 2 * kFileTimeTicksPerSecond : 0;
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
