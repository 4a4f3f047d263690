// Watching folders with inotify. Each folder gets one watch for the changes a file list shows:
// entries made, removed or renamed, written to or given new attributes, and the folder itself
// removed, renamed or unmounted.
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

namespace {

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
    for (const std::string& folder : folders) {
      const std::optional<std::string> host = platform_.HostPath(folder);
      if (!host) continue;
      const int wd = inotify_add_watch(fd_, host->c_str(), kWatchMask);
      if (wd >= 0) watches.push_back(wd);
    }
    for (const int wd : watches_)
      if (std::find(watches.begin(), watches.end(), wd) == watches.end())
        inotify_rm_watch(fd_, wd);
    watches_ = std::move(watches);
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
  const PosixPlatform& platform_;
  int fd_;
  std::vector<int> watches_;
};

}  // namespace

std::unique_ptr<FolderWatch> PosixPlatform::CreateFolderWatch() {
  return std::make_unique<PosixFolderWatch>(*this);
}

}  // namespace tandrel
