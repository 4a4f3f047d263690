// SPDX-License-Identifier: GPL-3.0-or-later
// The trash as a place files come back from: a file moved there through GIO is found again by
// its device and inode, and put back under its old path without ever replacing a file. Folders
// made and removed one at a time.
#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/posix/PosixPlatform.h"
#include "platform/posix/files/FileUtil.h"
#include "platform/posix/files/FreshDetails.h"
#include "platform/posix/volumes/FileSystemKind.h"

namespace tandrel {

namespace {

// The top of the mount that holds the folder `folder` (the highest folder on its device).
std::string MountTopOf(const std::string& folder, dev_t device) {
  std::string top = folder;
  while (top != "/") {
    const std::size_t cut = top.rfind('/');
    const std::string parent = cut == 0 ? "/" : top.substr(0, cut);
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    top = parent;
  }
  return top;
}

// The `files` folders of the trashes GIO may have moved a file of `device` below `folder` to:
// the user's own, and the two kinds a mount keeps at its top.
std::vector<std::string> TrashFolders(const std::string& folder, dev_t device) {
  std::vector<std::string> folders{std::string(::g_get_user_data_dir()) + "/Trash/files"};
  std::string top = MountTopOf(folder, device);
  if (top == "/") top.clear();
  const std::string uid = std::to_string(::getuid());
  folders.push_back(top + "/.Trash/" + uid + "/files");
  folders.push_back(top + "/.Trash-" + uid + "/files");
  return folders;
}

// How many of the names GIO gives a trashed file (see TrashName) are looked up before a trash
// is read whole.
constexpr int kNamesTriedFirst = 8;

// The name GIO gives a file named `name` in a trash that already holds number - 1 of that name:
// the name itself, then the number put before its first dot ("same.2.txt", ".2.hidden") or
// after a name without one ("notes.2").
std::string TrashName(const std::string& name, int number) {
  if (number == 1) return name;
  const std::size_t dot = std::min(name.find('.'), name.size());
  std::string numbered = name.substr(0, dot);
  numbered.append(".").append(std::to_string(number)).append(name, dot);
  return numbered;
}

// Whether `entry` is a name GIO gives a file named `name` in a trash (see TrashName).
bool IsTrashNameOf(const std::string& entry, const std::string& name) {
  if (entry == name) return true;
  const std::size_t dot = std::min(name.find('.'), name.size());
  const std::size_t head = dot + 1, tail = name.size() - dot;
  if (entry.size() <= head + tail || entry.compare(0, dot, name, 0, dot) != 0 ||
      entry[dot] != '.' || entry.compare(entry.size() - tail, tail, name, dot, tail) != 0)
    return false;
  for (std::size_t k = head; k < entry.size() - tail; ++k)
    if (entry[k] < '0' || entry[k] > '9') return false;
  return true;
}

// The entry of `folder` that is the file `device`:`inode`; empty when none is.
std::string EntryWithInode(const std::string& folder, dev_t device, ino_t inode) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  std::string found;
  while (const struct dirent* entry = ::readdir(dir)) {
    if (entry->d_ino != inode) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == device && st.st_ino == inode) {
      found = folder + "/" + entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Whether `place` has the form of an entry of a trash's `files` folder; its name and the
// trash's folder are set.
bool SplitTrashPlace(const std::string& place, std::string& trashFolder, std::string& name) {
  if (place.empty() || place[0] != '/') return false;
  std::string folder;
  posix::SplitHostPath(place, folder, name);
  static const std::string kFiles = "/files";
  if (name.empty() || name == "." || name == ".." || folder.size() <= kFiles.size() ||
      folder.compare(folder.size() - kFiles.size(), kFiles.size(), kFiles) != 0)
    return false;
  trashFolder = folder.substr(0, folder.size() - kFiles.size());
  return true;
}

// Renames `from` to `to` only where nothing is at `to`.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // No RENAME_NOREPLACE on this file system: a hard link never replaces a file either.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  // Neither (the FAT family keeps no links): look, then rename. A file that appears between
  // the look and the rename would be replaced; on these file systems nothing better is had.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0 || errno != ENOENT) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// A digest of what the file at `path` holds; empty when it cannot be read.
std::string ContentDigest(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  GChecksum* sum = ::g_checksum_new(G_CHECKSUM_SHA256);
  std::vector<unsigned char> buffer(1 << 20);
  bool read = true;
  while (true) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read = false;
    if (n <= 0) break;
    ::g_checksum_update(sum, buffer.data(), n);
  }
  ::close(fd);
  std::string digest = read ? ::g_checksum_get_string(sum) : "";
  ::g_checksum_free(sum);
  return digest;
}

// A file's own time kept across a move on a file system whose driver stamps the time of the move
// on the file (fusefat): the file as it was before, and what it held.
class TimeKeptAcrossMove {
 public:
  // Taken just before the file at `path` moves.
  TimeKeptAcrossMove(const std::string& path, const struct stat& before) : before_(before) {
    if (S_ISREG(before.st_mode) && FileSystemKindOfPath(path).movesStampTime)
      digest_ = ContentDigest(path);
  }
  // Gives the file, now at `path`, its own time back where the move alone changed it: the same
  // file (inode), the same size and the same contents; a file changed meanwhile keeps the
  // time of its change.
  void Restore(const std::string& path) const {
    struct stat after;
    if (digest_.empty() || ::lstat(path.c_str(), &after) != 0 || !S_ISREG(after.st_mode) ||
        (after.st_mtim.tv_sec == before_.st_mtim.tv_sec &&
         after.st_mtim.tv_nsec == before_.st_mtim.tv_nsec) ||
        after.st_ino != before_.st_ino || after.st_size != before_.st_size ||
        ContentDigest(path) != digest_)
      return;
    const struct timespec times[2] = {before_.st_atim, before_.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }

 private:
  struct stat before_;
  std::string digest_;  // empty: nothing to keep
};

}  // namespace

std::string PosixPlatform::MoveToTrash(const std::string& path) {
  const auto host = HostPath(path);
  if (!host) return {};
  std::string file = *host;
  while (file.size() > 1 && file.back() == '/') file.pop_back();
  struct stat before;
  if (::lstat(file.c_str(), &before) != 0) return {};
  const TimeKeptAcrossMove kept(file, before);
  GFile* gfile = ::g_file_new_for_path(file.c_str());
  bool ok = false;
  // A trash that another move (another copy thread) is making at the same moment may refuse
  // the first try: tried again while the file is still there.
  for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
    GError* error = nullptr;
    ok = ::g_file_trash(gfile, nullptr, &error);
    if (error) ::g_error_free(error);
    struct stat still;
    if (!ok && ::lstat(file.c_str(), &still) != 0) break;
  }
  ::g_object_unref(gfile);
  if (!ok) return {};
  // GIO names the entry after the file, with a number added where the name is taken; the
  // inode tells it. A file that GIO moved but that is not found (copied into a trash on
  // another file system) is in the trash all the same, only its place is unknown: empty, and
  // the caller that finds nothing left at `path` knows the file went there.
  std::string folder, name;
  posix::SplitHostPath(file, folder, name);
  const std::vector<std::string> trashes = TrashFolders(folder, before.st_dev);
  // The names GIO gives first are looked at by name; only then is a whole trash read, which may
  // hold thousands of entries.
  for (const std::string& trash : trashes)
    for (int number = 1; number <= kNamesTriedFirst; ++number) {
      const std::string candidate = trash + "/" + TrashName(name, number);
      struct stat st;
      if (::lstat(candidate.c_str(), &st) == 0 && st.st_dev == before.st_dev &&
          st.st_ino == before.st_ino) {
        kept.Restore(candidate);
        return candidate;
      }
    }
  for (const std::string& trash : trashes) {
    std::string found = EntryWithInode(trash, before.st_dev, before.st_ino);
    if (!found.empty()) {
      kept.Restore(found);
      return found;
    }
  }
  return {};
}

std::string PosixPlatform::FindInTrash(const std::string& path, std::int64_t size,
                                       FileTime time) {
  const auto host = HostPath(path);
  if (!host) return {};
  std::string folder, name;
  posix::SplitHostPath(*host, folder, name);
  struct stat dir;
  if (::stat(folder.c_str(), &dir) != 0) return {};
  const auto isIt = [&](const std::string& candidate) {
    struct stat st;
    return ::lstat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size &&
           FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) == time;
  };
  for (const std::string& trash : TrashFolders(folder, dir.st_dev)) {
    DIR* entries = ::opendir(trash.c_str());
    if (!entries) continue;
    std::string found;
    while (const struct dirent* entry = ::readdir(entries)) {
      const std::string candidate = trash + "/" + entry->d_name;
      if (IsTrashNameOf(entry->d_name, name) && isIt(candidate)) {
        found = candidate;
        break;
      }
    }
    ::closedir(entries);
    if (!found.empty()) return found;
  }
  return {};
}

bool PosixPlatform::TrashedDetails(const std::string& place, SearchRec& details) {
  details = SearchRec{};
  std::string trash, name;
  if (!SplitTrashPlace(place, trash, name)) return false;
  struct statx sx;
  int error = posix::FreshDetails(AT_FDCWD, place.c_str(), AT_SYMLINK_NOFOLLOW, sx);
  if (error != 0) return false;
  if (S_ISDIR(sx.stx_mode)) details.Attr |= faDirectory;
  if (!(sx.stx_mode & S_IWUSR)) details.Attr |= faReadOnly;
  if (S_ISLNK(sx.stx_mode)) details.Link = true;
  if (!S_ISDIR(sx.stx_mode)) {
    details.Size = static_cast<std::int64_t>(sx.stx_size);
    details.Attr |= faArchive;
  }
  details.Time = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  details.Name = name;
  return true;
}

bool PosixPlatform::RestoreFromTrash(const std::string& place, const std::string& path) {
  std::string trash, name;
  if (!SplitTrashPlace(place, trash, name)) return false;
  const auto host = HostPath(path);
  if (!host) return false;
  std::string target = *host;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  struct stat before;
  if (::lstat(place.c_str(), &before) != 0) return false;
  // The file comes back with its own time, as it went.
  const TimeKeptAcrossMove kept(place, before);
  if (!RenameWithoutReplacing(place, target)) return false;
  kept.Restore(target);
  ::unlink((trash + "/info/" + name + ".trashinfo").c_str());
  return true;
}

bool PosixPlatform::CreateFolder(const std::string& path) {
  const auto host = HostPath(path);
  return host && ::mkdir(host->c_str(), 0777) == 0;  // the umask decides, as for any folder
}

bool PosixPlatform::RemoveFolder(const std::string& path) {
  const auto host = HostPath(path);
  return host && ::rmdir(host->c_str()) == 0;
}

}  // namespace tandrel
