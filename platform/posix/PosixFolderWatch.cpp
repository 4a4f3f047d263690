// SPDX-License-Identifier: GPL-3.0-or-later
// Watching folders with inotify. Each folder gets one watch for the changes a file list shows:
// entries made, removed or renamed, written to or given new attributes, and the folder itself
// removed, renamed or unmounted. Folders on network file systems, where inotify hears only this
// machine's changes, are also looked at on request: their own details, read afresh.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/posix/listing/DetailsChoice.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {

namespace {

// File systems that others change too, where this machine hears of its own changes alone.
bool ChangedElsewhere(const std::string& hostFolder) {
  struct statfs fs;
  if (::statfs(hostFolder.c_str(), &fs) != 0) return false;
  return WaitsPerRead(fs);
}

// What a folder's own details say of its entries: a name made, removed or renamed changes its
// modification or change time (or its size, on some servers).
struct FolderDetails {
  bool read = false;
  std::uint64_t inode = 0, size = 0;
  std::int64_t modified = 0, modifiedNs = 0, changed = 0, changedNs = 0;
  bool operator==(const FolderDetails&) const = default;
};

FolderDetails ReadAfresh(const std::string& hostFolder) {
  FolderDetails details;
  struct statx st;
  // Past the kernel's cache, to the file system's own answer.
  if (::statx(AT_FDCWD, hostFolder.c_str(), AT_STATX_FORCE_SYNC,
              STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME, &st) != 0)
    return details;
  details.read = true;
  details.inode = st.stx_ino;
  details.size = st.stx_size;
  details.modified = st.stx_mtime.tv_sec;
  details.modifiedNs = st.stx_mtime.tv_nsec;
  details.changed = st.stx_ctime.tv_sec;
  details.changedNs = st.stx_ctime.tv_nsec;
  return details;
}

constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                     IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;

class PosixFolderWatch : public FolderWatch {
 public:
  explicit PosixFolderWatch(const PosixPlatform& platform)
      : platform_(platform), fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~PosixFolderWatch() override {
    if (fd_ >= 0) close(fd_);
  }
  PosixFolderWatch(const PosixFolderWatch&) = delete;
  PosixFolderWatch& operator=(const PosixFolderWatch&) = delete;

  void Watch(const std::vector<std::string>& folders) override {
    if (fd_ < 0) return;
    // Adding a watch to a folder already watched keeps its number, so no change falls between
    // the old watch and the new one; only watches of folders no longer named are removed.
    std::vector<int> watches;
    std::vector<std::string> heard;
    for (const std::string& folder : folders) {
      const std::optional<std::string> host = platform_.HostPath(folder);
      if (!host) continue;
      const int wd = inotify_add_watch(fd_, host->c_str(), kWatchMask);
      if (wd < 0) continue;
      watches.push_back(wd);
      if (!ChangedElsewhere(*host)) heard.push_back(folder);
    }
    heard_ = std::move(heard);
    for (const int wd : watches_)
      if (std::find(watches.begin(), watches.end(), wd) == watches.end())
        inotify_rm_watch(fd_, wd);
    watches_ = std::move(watches);

    std::vector<Looked> looked;
    for (const std::string& folder : folders) {
      const std::optional<std::string> host = platform_.HostPath(folder);
      if (!host || !ChangedElsewhere(*host)) continue;
      // A folder looked at before keeps what was seen of it.
      const auto before = std::find_if(looked_.begin(), looked_.end(),
                                       [&](const Looked& l) { return l.host == *host; });
      looked.push_back(before != looked_.end() ? *before : Looked{*host, ReadAfresh(*host)});
    }
    looked_ = std::move(looked);
  }

  bool HasFoldersToLookAt() const override { return !looked_.empty(); }

  bool HearsEverything(const std::string& folder) const override {
    return std::find(heard_.begin(), heard_.end(), folder) != heard_.end();
  }

  bool LookAtFolders() override {
    bool changed = false;
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    for (Looked& folder : looked_) {
      const FolderDetails details = ReadAfresh(folder.host);
      // A server may keep whole seconds only: a folder changed in the last moments may change
      // again within the same second, unseen, so it counts as changed until it has settled.
      // (A server whose clock runs ahead is not taken at its word.)
      const std::int64_t latest = std::max(details.modified, details.changed);
      const bool recent = details.read && latest >= now - 2 && latest <= now + 2;
      if (!(details == folder.seen) || recent) changed = true;
      folder.seen = details;
    }
    return changed;
  }

  int WaitDescriptor() const override { return fd_; }

  bool TakeChanges() override {
    if (fd_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;  // nothing more waits (EAGAIN)
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // A lost event may have been anyone's; a removed watch's last word is only news while
        // the folder is still watched.
        if ((event->mask & IN_Q_OVERFLOW) != 0 ||
            std::find(watches_.begin(), watches_.end(), event->wd) != watches_.end())
          changed = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return changed;
  }

 private:
  struct Looked {
    std::string host;
    FolderDetails seen;
  };
  const PosixPlatform& platform_;
  int fd_;
  std::vector<int> watches_;
  std::vector<std::string> heard_;  // drive paths of the watched folders that nobody else changes
  std::vector<Looked> looked_;
};

}  // namespace

std::unique_ptr<FolderWatch> PosixPlatform::CreateFolderWatch() {
  return std::make_unique<PosixFolderWatch>(*this);
}

}  // namespace tandrel
