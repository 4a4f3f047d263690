// SPDX-License-Identifier: GPL-3.0-or-later
// File search: readdir over the folder, and the details of its entries read on the folder's
// descriptor, one at a time or side by side in batches (see EntryDetails.h). Either way every
// entry comes out as a read of its own would describe it, in the order of the folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/posix/listing/DetailsChoice.h"
#include "platform/posix/listing/EntryDetails.h"
#include "platform/posix/files/FileUtil.h"
#include "platform/posix/files/FreshDetails.h"
#include "platform/posix/HostNames.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/posix/files/WindowsAttributes.h"

namespace tandrel {

namespace {

// Entries read one at a time before the side-by-side read starts: for fewer, starting it would
// cost more than it saves.
constexpr std::size_t kFirstBatch = 48;
// The most entries of one batch.
constexpr std::size_t kBatch = 1024;
constexpr unsigned kRingDepth = 256;

// Wildcards of a search pattern on bytes: '*' any run, '?' one byte.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
  std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void ShownName(const char* hostName, std::string& name) {
  name.clear();
  posix::AppendShownName(name, hostName);
}

// What the folder says of an entry's kind is enough to leave it out of a search for folders;
// a link may lead to a folder, and an unknown kind must be looked at.
bool SurelyNotAFolder(unsigned char type) {
  return type == DT_REG || type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
}

class PosixFileSearch : public FileSearch {
 public:
  PosixFileSearch(DIR* dir, std::string folder, std::uint32_t attr, bool foldersOnly,
                  bool forComparison, bool namesOnly, std::string pattern, SearchDetails mode,
                  std::shared_ptr<const SearchFaults> faults)
      : dir_(dir),
        fd_(::dirfd(dir)),
        folder_(std::move(folder)),
        attr_(attr),
        foldersOnly_(foldersOnly),
        forComparison_(forComparison),
        namesOnly_(namesOnly),
        pattern_(std::move(pattern)),
        mode_(mode),
        faults_(std::move(faults)),
        oneAtATime_(mode == SearchDetails::OneAtATime),
        now_(static_cast<long long>(std::time(nullptr))) {
    // Windows attributes are shown by some FUSE drivers (ntfs-3g) and by no other file system;
    // a folder of another kind is not asked for them file by file. A search for folders or for
    // a comparison has no use for them and does not even ask what the file system is.
    struct statfs fs;
    windowsAttributes_ = !foldersOnly_ && !forComparison_ && ::fstatfs(fd_, &fs) == 0 &&
                         static_cast<unsigned long>(fs.f_type) == 0x65735546UL;
  }
  ~PosixFileSearch() override {
    // A batch in the reader's hands is finished before its memory goes.
    if (inFlight_) reader_->Finish(fd_, next_);
    ::closedir(dir_);
  }
  PosixFileSearch(const PosixFileSearch&) = delete;
  PosixFileSearch& operator=(const PosixFileSearch&) = delete;

  bool FindNext(SearchRec& rec) override {
    for (;;) {
      while (ready_ < current_.slots.size()) {
        const EntrySlot& slot = current_.slots[ready_++];
        if (Describe(slot, rec)) return true;
      }
      if (!Advance()) return false;
    }
  }

 private:
  // Reads names until the batch holds `limit` entries or the folder ends. Names that the
  // pattern or the attribute set leave out by name alone are not looked at further.
  void ReadNames(EntryBatch& batch, std::size_t limit) {
    while (batch.slots.size() < limit) {
      const struct dirent* entry = ::readdir(dir_);
      if (!entry) {
        atEnd_ = true;
        return;
      }
      const char* hostName = entry->d_name;
      if (hostName[0] == '.' && !(attr_ & faHidden)) continue;
      if (forComparison_ && hostName[0] == '.' &&
          (hostName[1] == '\0' || (hostName[1] == '.' && hostName[2] == '\0')))
        continue;
      unsigned char type = entry->d_type;
      if (faults_ && faults_->KindUnknown && faults_->KindUnknown(hostName)) type = DT_UNKNOWN;
      if (foldersOnly_ && SurelyNotAFolder(type)) continue;
      if (!pattern_.empty()) {
        ShownName(hostName, name_);
        if (!WildcardMatch(pattern_, name_)) continue;
      }
      EntrySlot slot;
      slot.name = static_cast<std::uint32_t>(batch.names.size());
      slot.type = type;
      if (faults_ && faults_->DetailsError) {
        slot.failFollow = faults_->DetailsError(hostName, true);
        slot.failNoFollow = faults_->DetailsError(hostName, false);
      }
      batch.names.append(hostName, std::strlen(hostName) + 1);
      batch.slots.push_back(slot);
    }
  }

  void BeforeDetails(const EntryBatch& batch) {
    if (faults_ && faults_->BeforeDetails)
      for (const EntrySlot& slot : batch.slots) faults_->BeforeDetails(batch.NameOf(slot));
  }

  // Reads the batch's details here, one at a time; `times`, when given, receives the time of
  // each read in microseconds.
  void ReadHere(EntryBatch& batch, std::vector<double>* times = nullptr) {
    for (EntrySlot& slot : batch.slots) {
      if (faults_ && faults_->BeforeDetails) faults_->BeforeDetails(batch.NameOf(slot));
      const auto begin = std::chrono::steady_clock::now();
      ReadDetailsNow(fd_, batch.NameOf(slot), slot);
      if (times)
        times->push_back(std::chrono::duration<double, std::micro>(
                             std::chrono::steady_clock::now() - begin)
                             .count());
    }
  }

  // Makes the next batch ready in current_; false at the end of the folder. The first entries
  // are read one at a time, so a search that stops early (the tree's probe for a subfolder)
  // or a small folder costs no more than before, and their reads tell how the rest is best
  // read: one at a time, or in batches of growing size, each read side by side while the
  // names of the next one are read here.
  bool Advance() {
    current_.Clear();
    ready_ = 0;
    if (inFlight_) return TakeBatchInFlight();
    if (atEnd_) return false;
    if (namesOnly_) return ReadNamesOnly();
    if (oneAtATime_) return ReadOneEntry();
    if (!started_) return ReadFirstEntries();
    if (!reader_) {
      reader_ = MakeReader();
      if (!reader_) {
        oneAtATime_ = true;
        return ReadOneEntry();
      }
    }
    return StartBatches();
  }

  // The next entry, name and details read here.
  bool ReadOneEntry() {
    ReadNames(current_, 1);
    started_ = true;
    ReadHere(current_);
    return !current_.slots.empty();
  }

  // A batch of names, of which only the entries that the folder does not call plain files are
  // looked at (here, one at a time: in a folder read for its names they are few).
  bool ReadNamesOnly() {
    ReadNames(current_, kBatch);
    started_ = true;
    for (EntrySlot& slot : current_.slots) {
      if (slot.type == DT_REG) {
        slot.outcome = DetailsOutcome::Skipped;
        continue;
      }
      if (faults_ && faults_->BeforeDetails) faults_->BeforeDetails(current_.NameOf(slot));
      ReadDetailsNow(fd_, current_.NameOf(slot), slot);
    }
    return !current_.slots.empty();
  }

  // The first entries, read here one at a time and timed for the choice of the way to read
  // the rest.
  bool ReadFirstEntries() {
    ReadNames(current_, kFirstBatch);
    started_ = true;
    if (atEnd_) {
      // The whole folder is in hand: no way to choose for the rest, nothing to time.
      ReadHere(current_);
      return !current_.slots.empty();
    }
    // The median, not the mean: on a local disk with a cold cache one read in many waits
    // for the disk and brings its neighbours' details with it; where every read waits for
    // a server, the median does too.
    std::vector<double> times;
    times.reserve(current_.slots.size());
    ReadHere(current_, &times);
    if (times.empty()) return false;
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    firstEntryMicroseconds_ = *middle;
    return true;
  }

  // The first batch after the first entries: its names read and handed to the reader, then
  // taken as every later batch is.
  bool StartBatches() {
    ReadNames(next_, NextBatchSize());
    StartNext();
    if (!inFlight_) return false;
    return TakeBatchInFlight();
  }

  // Reads the names of the batch after the one in the reader's hands meanwhile, waits for the
  // reader to finish that one and makes it current, and hands it the next.
  bool TakeBatchInFlight() {
    if (!atEnd_) ReadNames(current_, NextBatchSize());
    reader_->Finish(fd_, next_);
    inFlight_ = false;
    std::swap(current_, next_);
    StartNext();
    return true;
  }

  std::size_t NextBatchSize() {
    batchSize_ = std::min(kBatch, batchSize_ * 2);
    return batchSize_;
  }

  void StartNext() {
    if (next_.slots.empty()) return;
    BeforeDetails(next_);
    reader_->Start(fd_, next_);
    inFlight_ = true;
  }

  // The reader of the way chosen for the rest of this folder; none: one at a time.
  std::unique_ptr<DetailsReader> MakeReader() {
    FolderFacts facts;
    facts.waitsPerRead = WaitsPerRead(fd_);
    facts.firstEntryMicroseconds = firstEntryMicroseconds_;
    facts.processors = UsableProcessors();
    facts.ringAvailable = RingAvailable();
    const DetailsPlan plan = ChooseDetailsWay(mode_, facts);
    if (plan.way == DetailsWay::OneAtATime) return nullptr;
    if (plan.way == DetailsWay::Ring) {
      if (auto ring = MakeRingReader(kRingDepth, plan.workers, faults_ && faults_->RingUnavailable))
        return ring;
    }
    // Without threads this reads one entry at a time, on this thread.
    return MakeThreadReader(plan.workers, faults_ && faults_->ThreadsUnavailable);
  }

  // The search entry of a slot; false when the entry is gone or the attribute set skips it.
  bool Describe(const EntrySlot& slot, SearchRec& rec) {
    if (slot.outcome == DetailsOutcome::Gone) return false;
    const char* hostName = current_.NameOf(slot);
    std::uint32_t attr = 0;
    std::int64_t size = 0;
    FileTime time = 0;
    const bool unknown = slot.outcome == DetailsOutcome::Unknown;
    const bool skipped = slot.outcome == DetailsOutcome::Skipped;
    if (slot.outcome == DetailsOutcome::Found) {
      // A copy's temporary file is never shown, whatever its age: it may be live (another
      // copy writing it) or left behind (killed, or its stick pulled); only one surely left
      // behind is removed.
      if (!foldersOnly_ && hostName[0] == '.' && S_ISREG(slot.mode) &&
          posix::IsHiddenTempName(hostName)) {
        if (posix::IsStaleHiddenTemp(hostName, slot.mode, slot.uid, slot.seconds, now_))
          posix::RemoveDeadHiddenTemp(fd_, hostName, now_);
        return false;
      }
      if (S_ISDIR(slot.mode)) attr |= faDirectory;
      if (!(slot.mode & S_IWUSR) || (!S_ISDIR(slot.mode) && WindowsReadOnly(hostName)))
        attr |= faReadOnly;
      if (!S_ISDIR(slot.mode)) size = slot.size;
      time = FileTimeFromUnix(slot.seconds, slot.nanoseconds);
    } else if (slot.type == DT_DIR) {
      attr |= faDirectory;  // cannot be looked at: only what the folder itself says
    }
    if (!(attr & faDirectory)) attr |= faArchive;
    if (hostName[0] == '.') attr |= faHidden;
    if ((attr & ~attr_ & (faHidden | faSysFile | faVolumeID | faDirectory)) != 0) return false;

    ShownName(hostName, rec.Name);
    rec.Attr = attr;
    rec.Size = size;
    rec.Time = time;
    rec.DetailsUnknown = unknown;
    rec.Link = slot.type == DT_LNK;
    rec.DetailsSkipped = skipped;
    // A file with names in other folders may be written to through one of those, which the
    // watch of this folder does not hear; so may what a link leads to, and what a folder holds.
    rec.ChangesUnheard = unknown || rec.Link || (attr & faDirectory) != 0 ||
                         (slot.outcome == DetailsOutcome::Found && slot.links > 1);
    rec.FileId = slot.outcome == DetailsOutcome::Found ? slot.inode : 0;
    return true;
  }

  // Whether the driver shows the Windows read-only attribute for the file; the first file of
  // which the file system says it shows no attributes at all ends the asking.
  bool WindowsReadOnly(const char* hostName) {
    if (!windowsAttributes_) return false;
    std::uint32_t attributes = 0;
    switch (posix::ReadWindowsAttributes(folder_ + hostName, attributes)) {
      case posix::WindowsAttributesRead::Read:
        return (attributes & posix::kWindowsReadOnly) != 0;
      case posix::WindowsAttributesRead::NotSupported:
        windowsAttributes_ = false;
        return false;
      case posix::WindowsAttributesRead::None:
        return false;
    }
    return false;
  }

  DIR* dir_;
  int fd_;
  std::string folder_;  // host path, ending with a slash
  std::uint32_t attr_;
  bool foldersOnly_;
  bool forComparison_;  // no "." and "..", no Windows attributes
  bool namesOnly_;      // plain files' details are not read (FindNames)
  std::string pattern_;  // empty: every name
  SearchDetails mode_;
  std::shared_ptr<const SearchFaults> faults_;
  bool oneAtATime_;                        // every entry read here, name and details together
  double firstEntryMicroseconds_ = 0;      // median time of the first entries' reads
  std::unique_ptr<DetailsReader> reader_;  // of the way chosen after the first entries
  EntryBatch current_;  // details read, handed out from ready_ on
  EntryBatch next_;     // in the reader's hands while inFlight_
  std::size_t ready_ = 0;
  bool started_ = false;
  bool atEnd_ = false;
  bool inFlight_ = false;
  std::size_t batchSize_ = kFirstBatch;
  std::string name_;
  long long now_;  // when the search began, in seconds since 1970
  bool windowsAttributes_ = false;
};

}  // namespace

bool PosixPlatform::GetFileDetails(const std::string& path, SearchRec& details) {
  details = SearchRec{};
  const auto host = HostPath(path);
  if (!host) return false;
  // Read afresh: the check before an overwrite rests on it.
  struct statx sx;
  int error = posix::FreshDetails(AT_FDCWD, host->c_str(), 0, sx);
  if (error != 0) error = posix::FreshDetails(AT_FDCWD, host->c_str(), AT_SYMLINK_NOFOLLOW, sx);
  if (error != 0) {
    if (error == ENOENT || error == ENOTDIR) return false;
    details.DetailsUnknown = true;  // something may be there, but it cannot be looked at
    details.Attr = faArchive;
    return true;
  }
  if (S_ISDIR(sx.stx_mode)) details.Attr |= faDirectory;
  if (!(sx.stx_mode & S_IWUSR)) details.Attr |= faReadOnly;
  if (!S_ISDIR(sx.stx_mode)) {
    details.Size = static_cast<std::int64_t>(sx.stx_size);
    std::uint32_t windows = 0;
    if (posix::ReadWindowsAttributes(*host, windows) == posix::WindowsAttributesRead::Read &&
        (windows & posix::kWindowsReadOnly))
      details.Attr |= faReadOnly;
  }
  details.Time = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  details.FileId = sx.stx_ino;
  if (!(details.Attr & faDirectory)) details.Attr |= faArchive;
  const std::size_t slash = host->find_last_of('/', host->size() - 2);
  if (host->compare(slash + 1, 1, ".") == 0) details.Attr |= faHidden;
  return true;
}

std::unique_ptr<FileSearch> PosixPlatform::FindFirst(const std::string& pattern,
                                                     std::uint32_t attr) {
  return StartSearch(pattern, attr, false);
}

std::unique_ptr<FileSearch> PosixPlatform::FindNames(const std::string& pattern,
                                                     std::uint32_t attr) {
  return StartSearch(pattern, attr, false, false, true);
}

std::unique_ptr<FileSearch> PosixPlatform::FindFolders(const std::string& pattern,
                                                       std::uint32_t attr) {
  return StartSearch(pattern, attr, true);
}

std::unique_ptr<FileSearch> PosixPlatform::FindForComparison(const std::string& pattern,
                                                             std::uint32_t attr) {
  return StartSearch(pattern, attr, false, true);
}

std::unique_ptr<FileSearch> PosixPlatform::StartSearch(const std::string& pattern,
                                                       std::uint32_t attr, bool foldersOnly,
                                                       bool forComparison, bool namesOnly) {
  const std::size_t slash = pattern.find_last_of('\\');
  if (slash == std::string::npos) return nullptr;
  std::string last = pattern.substr(slash + 1);
  if (last.empty()) return nullptr;
  if (last == "*.*" || last == "*") last.clear();
  const auto folder = HostPath(pattern.substr(0, slash + 1));
  if (!folder) return nullptr;
  // A volume that has gone leaves its empty mount point behind: that is not the drive's folder.
  if (const DriveEntry* drive = VolumeDriveOf(pattern); drive && !DriveRootInPlace(*drive))
    return nullptr;
  // opendir rather than open and fdopendir: the latter asks for the descriptor's flags and
  // sets close-on-exec afterwards, two calls more for every folder read.
  DIR* dir = ::opendir(folder->c_str());
  if (!dir) return nullptr;
  std::string hostFolder = *folder;
  if (hostFolder.back() != '/') hostFolder += '/';
  return std::make_unique<PosixFileSearch>(dir, std::move(hostFolder), attr, foldersOnly,
                                           forComparison, namesOnly, std::move(last),
                                           searchDetails_,
                                           searchFaults_);
}

}  // namespace tandrel
