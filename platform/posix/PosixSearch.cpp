// File search: one pass of readdir over the folder, fstatat on the folder's descriptor.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/HostNames.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {

namespace {

// Wildcards of a search pattern on bytes: '*' any run, '?' one byte.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
  // Greedy matching with one point to go back to. For "*.txt" on "a.b.txt", the star first takes
  // nothing, then "a". The "." at 1 matches but "t" fails on "b", so the star takes one byte more,
  // until ".txt" fits at 3.
  std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      // Only the latest star is widened: whatever an earlier one could take, this one can take as
      // well.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Adds to `attr` and leaves `size` alone for a folder, so callers pass both in zeroed. Read-only
// means that the owner's write bit is missing, whoever runs the program.
void DetailsFromStat(const struct stat& st, std::uint32_t& attr, std::int64_t& size,
                     FileTime& time) {
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
  if (!S_ISDIR(st.st_mode)) size = static_cast<std::int64_t>(st.st_size);
  time = FileTimeFromUnix(static_cast<std::int64_t>(st.st_mtim.tv_sec),
                          static_cast<std::int64_t>(st.st_mtim.tv_nsec));
}

// Owns the stream it is given. `fd_` belongs to that stream and is closed with it, hence no
// copying.
class PosixFileSearch : public FileSearch {
 public:
  PosixFileSearch(DIR* dir, std::uint32_t attr, std::string pattern)
      : dir_(dir), fd_(::dirfd(dir)), attr_(attr), pattern_(std::move(pattern)) {}
  ~PosixFileSearch() override { ::closedir(dir_); }
  PosixFileSearch(const PosixFileSearch&) = delete;
  PosixFileSearch& operator=(const PosixFileSearch&) = delete;

  bool FindNext(SearchRec& rec) override {
    while (const struct dirent* entry = ::readdir(dir_)) {
      const char* hostName = entry->d_name;
      name_.clear();
      posix::AppendShownName(name_, hostName);
      // The pattern is tested on the shown name, before the stat call, so names that don't match
      // cost no look at the file.
      if (!pattern_.empty() && !WildcardMatch(pattern_, name_)) continue;

      struct stat st;
      std::uint32_t attr = 0;
      std::int64_t size = 0;
      FileTime time = 0;
      bool unknown = false;
      // The errno tested below is the second call's, so ENOENT means that the name itself is gone,
      // not just a link's target.
      if (::fstatat(fd_, hostName, &st, 0) == 0 ||
          ::fstatat(fd_, hostName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link is described by what it points to; a dangling one by the link itself.
        DetailsFromStat(st, attr, size, time);
      } else if (errno == ENOENT) {
        continue;  // removed since the folder was read
      } else {
        unknown = true;  // cannot be looked at: only what the folder itself says
        if (entry->d_type == DT_DIR) attr |= faDirectory;
      }
      if (!(attr & faDirectory)) attr |= faArchive;
      if (hostName[0] == '.') attr |= faHidden;
      // An entry is dropped if it has one of these four attributes and the caller did not ask for
      // it. With only faDirectory asked for, ".git" is still dropped as hidden; read-only and
      // archive never exclude.
      if ((attr & ~attr_ & (faHidden | faSysFile | faVolumeID | faDirectory)) != 0) continue;

      rec.Name = name_;
      rec.Attr = attr;
      rec.Size = size;
      rec.Time = time;
      rec.DetailsUnknown = unknown;
      return true;
    }
    return false;
  }

 private:
  DIR* dir_;
  int fd_;
  std::uint32_t attr_;
  std::string pattern_;  // empty: every name
  std::string name_;
};

}  // namespace

bool PosixPlatform::GetFileDetails(const std::string& path, SearchRec& details) {
  details = SearchRec{};
  const auto host = HostPath(path);
  if (!host) return false;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0 && ::lstat(host->c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    details.DetailsUnknown = true;  // something may be there, but it cannot be looked at
    details.Attr = faArchive;
    return true;
  }
  DetailsFromStat(st, details.Attr, details.Size, details.Time);
  if (!(details.Attr & faDirectory)) details.Attr |= faArchive;
  // Starting at size() - 2 steps over a trailing slash: "/home/.cfg/" gives slash 5 and the dot at
  // 6. For "/" the start wraps to npos, and the comparison sees an empty text.
  const std::size_t slash = host->find_last_of('/', host->size() - 2);
  if (host->compare(slash + 1, 1, ".") == 0) details.Attr |= faHidden;
  return true;
}

std::unique_ptr<FileSearch> PosixPlatform::FindFirst(const std::string& pattern,
                                                     std::uint32_t attr) {
  const std::size_t slash = pattern.find_last_of('\\');
  if (slash == std::string::npos) return nullptr;
  std::string last = pattern.substr(slash + 1);
  if (last.empty()) return nullptr;
  // "*.*" also stands for names without a dot, which the matcher would refuse.
  if (last == "*.*" || last == "*") last.clear();
  // The backslash stays on the folder, so "C:\*" opens "C:\".
  const auto folder = HostPath(pattern.substr(0, slash + 1));
  if (!folder) return nullptr;
  const int fd = ::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    // The descriptor passes to the stream only when fdopendir succeeds.
    return nullptr;
  }
  return std::make_unique<PosixFileSearch>(dir, attr, std::move(last));
}

}  // namespace tandrel
