// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FolderStepWork.h"

#include <algorithm>
#include <string_view>

#include "core/FoldedNames.h"
#include "core/NamePairs.h"
#include "platform/MemoryUse.h"

namespace tandrel {

// A folder pair that has been read, with the pairs of its subfolders still to be read: the two
// drive paths (ending with a backslash) and the subfolders' names, nothing more. A thread reads
// the subfolders of its deepest frame first and drops a frame as soon as its last subfolder is
// taken, so it holds one frame for each level it is down: what the work keeps is bounded by the
// depth and the width of the folders on the way down, not by the folders seen.
struct FolderStepWork::Frame {
  struct Child {
    std::uint32_t offset;  // into `names`: the upper name, then the lower name
    std::uint32_t upperLength;
    std::uint32_t lowerLength;
  };
  std::uint32_t pair = 0;
  std::uint32_t depth = 0;  // the level of the subfolders below the top pair (0: the top pair)
  std::string upper;
  std::string lower;
  std::string names;
  std::vector<Child> children;
  std::size_t next = 0;  // the children before this one have been taken

  std::size_t Left() const { return children.size() - next; }

  void Add(std::string_view upperName, std::string_view lowerName) {
    children.push_back(Child{static_cast<std::uint32_t>(names.size()),
                             static_cast<std::uint32_t>(upperName.size()),
                             static_cast<std::uint32_t>(lowerName.size())});
    names.append(upperName).append(lowerName);
  }

  // Takes the next subfolder pair: its two drive paths (a pair without names: the frame's own
  // two folders).
  void Take(std::string& upperPath, std::string& lowerPath) {
    const Child& c = children[next++];
    upperPath.assign(upper).append(names, c.offset, c.upperLength);
    lowerPath.assign(lower).append(names, c.offset + c.upperLength, c.lowerLength);
    if (c.upperLength + c.lowerLength == 0) return;
    upperPath.push_back('\\');
    lowerPath.push_back('\\');
  }

  // A frame of its own for the last half of the subfolders left, for another thread.
  std::unique_ptr<Frame> Split() {
    auto half = std::make_unique<Frame>();
    half->pair = pair;
    half->depth = depth;
    half->upper = upper;
    half->lower = lower;
    const std::size_t from = next + (Left() + 1) / 2;
    for (std::size_t k = from; k < children.size(); ++k) {
      const Child& c = children[k];
      half->Add(std::string_view(names).substr(c.offset, c.upperLength),
                std::string_view(names).substr(c.offset + c.upperLength, c.lowerLength));
    }
    children.resize(from);
    return half;
  }
};

namespace {

using Frame = FolderStepWork::Frame;

// The shared frames as a heap: the pairs at the top of the lists first, within a pair the
// frames nearest its top (they hold the most work, so a thread that takes one is busy longest).
struct LaterFrame {
  bool operator()(const std::unique_ptr<Frame>& a, const std::unique_ptr<Frame>& b) const {
    return a->pair != b->pair ? a->pair > b->pair : a->depth > b->depth;
  }
};

// The counters of one top pair while its trees are read.
struct Tally {
  std::atomic<std::uint32_t> pending{1};  // folder pairs queued or being read
  std::atomic<std::uint32_t> differing{0};
  std::atomic<std::uint32_t> oneSided{0};
  std::atomic<std::uint32_t> linksNotFollowed{0};
  std::atomic<std::uint32_t> tooDeepLevel{0};
  std::mutex mutex;
  std::string unreadable;  // the first folder that could not be read
};

// The entries of one folder as far as the comparison needs them. An entry takes 16 bytes
// besides its name: a folder of a million entries is read whole before it is compared.
struct Listing {
  struct Entry {
    std::uint32_t offset;
    std::uint16_t length;  // a name is at most a few hundred bytes
    bool link : 1;
    bool unknown : 1;
    bool excluded : 1;  // a folder that the patterns leave out
    FileTime time;
  };
  static_assert(sizeof(Entry) == 16);
  std::string names;
  std::vector<Entry> files;
  std::vector<Entry> folders;
  // The sizes of `files`, kept only for a collector: the counts alone do not need them.
  std::vector<std::int64_t> sizes;

  std::string_view Name(const Entry& e) const { return {names.data() + e.offset, e.length}; }
  std::vector<std::string_view> Names(const std::vector<Entry>& entries) const {
    std::vector<std::string_view> out;
    out.reserve(entries.size());
    for (const Entry& e : entries) out.push_back(Name(e));
    return out;
  }
};

}  // namespace

struct FolderStepWork::Job {
  std::uint64_t generation = 0;
  FolderStepRequest request;
  Deliver deliver;
  std::vector<std::unique_ptr<Frame>> queue;  // a heap by LaterFrame, under the work's mutex
  std::unique_ptr<Tally[]> tallies;
};

TopFolders PairTopFolders(const ListItems& upper, const ListItems& lower) {
  const auto folders = [](const ListItems& items, std::vector<std::uint32_t>& rows,
                          std::vector<std::string_view>& names) {
    for (std::size_t k = 0; k < items.Count(); ++k) {
      if (items[k].Data != ekFolder) continue;
      rows.push_back(static_cast<std::uint32_t>(k));
      names.push_back(items[k].Caption);
    }
  };
  std::vector<std::uint32_t> upperRows, lowerRows;
  std::vector<std::string_view> upperNames, lowerNames;
  folders(upper, upperRows, upperNames);
  folders(lower, lowerRows, lowerNames);
  TopFolders top;
  const auto pair = [&](std::uint32_t a, std::uint32_t b) {
    top.Pairs.push_back(FolderPair{upperRows[a], lowerRows[b], std::string(upperNames[a]),
                                   std::string(lowerNames[b])});
  };
  // As the marking pairs the lists' files: by its own comparison, then by the folding of a file
  // system that folds case (Ä and ä on a stick).
  std::vector<LoneName> upperLone, lowerLone;
  PairNamesakes(upperNames, NameOrder(upperNames), lowerNames, NameOrder(lowerNames), pair,
                [&](bool right, std::uint32_t k) {
                  (right ? lowerLone : upperLone)
                      .push_back(LoneName{right ? lowerNames[k] : upperNames[k], k});
                });
  for (const FoldedPair& folded :
       PairFoldedNames(PairFolding(upper.Folding(), lower.Folding()), upperLone, lowerLone))
    pair(folded.left, folded.right);
  for (const LoneName& lone : upperLone) top.UpperAlone.push_back(upperRows[lone.position]);
  for (const LoneName& lone : lowerLone) top.LowerAlone.push_back(lowerRows[lone.position]);
  std::sort(top.Pairs.begin(), top.Pairs.end(),
            [](const FolderPair& a, const FolderPair& b) { return a.UpperRow < b.UpperRow; });
  std::sort(top.UpperAlone.begin(), top.UpperAlone.end());
  std::sort(top.LowerAlone.begin(), top.LowerAlone.end());
  return top;
}

FolderStepWork::FolderStepWork(Platform& platform, Options options)
    : platform_(platform), options_(options) {
  if (options_.Threads == 0) options_.Threads = 16;
}

FolderStepWork::~FolderStepWork() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    job_.reset();
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FolderStepWork::EnsureThreads() {
  while (threads_.size() < options_.Threads) threads_.emplace_back([this] { Run(); });
}

std::uint64_t FolderStepWork::Start(FolderStepRequest request, Deliver deliver) {
  auto job = std::make_shared<Job>();
  job->request = std::move(request);
  job->deliver = std::move(deliver);
  const std::size_t pairs = job->request.Pairs.size();
  job->tallies = std::make_unique<Tally[]>(pairs);
  job->queue.reserve(pairs);
  for (std::size_t k = 0; k < pairs; ++k) {
    const FolderPair& pair = job->request.Pairs[k];
    auto top = std::make_unique<Frame>();
    top->pair = static_cast<std::uint32_t>(k);
    top->upper = job->request.UpperFolder;
    top->lower = job->request.LowerFolder;
    top->Add(pair.UpperName, pair.LowerName);
    job->queue.push_back(std::move(top));
    std::push_heap(job->queue.begin(), job->queue.end(), LaterFrame{});
  }
  std::uint64_t generation;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    EnsureThreads();
    generation = generation_.fetch_add(1, std::memory_order_acq_rel) + 1;
    job->generation = generation;
    job_ = std::move(job);
  }
  wake_.notify_all();
  idle_.notify_all();
  return generation;
}

void FolderStepWork::Cancel() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    job_.reset();
  }
  idle_.notify_all();
}

void FolderStepWork::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t generation = generation_.load(std::memory_order_acquire);
  idle_.wait(lock, [&] {
    return generation_.load(std::memory_order_acquire) != generation || !job_ ||
           (job_->queue.empty() && busy_ == 0);
  });
}

namespace {

class PairReader {
 public:
  PairReader(Platform& platform, const FolderStepRequest& request,
             const std::atomic<std::uint64_t>& generation, std::uint64_t mine)
      : platform_(platform), request_(request), generation_(generation), mine_(mine) {}

  bool Cancelled() const { return generation_.load(std::memory_order_relaxed) != mine_; }

  // Reads one folder; false when it cannot be searched (or the work was dropped meanwhile).
  // Folders that the patterns leave out are marked so (they are not read); `base` is the length
  // of the pair folder that `folder` lies in.
  bool Read(const std::string& folder, Listing& out, std::size_t base) {
    if (folder.size() < 2) return false;  // a pane without a folder
    const std::unique_ptr<FileSearch> search =
        platform_.FindForComparison(folder + "*.*", request_.Attributes);
    if (!search) return false;
    const ExcludeFilter* filter = request_.Exclude && !request_.Exclude->Patterns().Empty()
                                      ? request_.Exclude.get()
                                      : nullptr;
    std::string relative;
    if (filter) relative.assign(folder, base);
    const std::size_t relativeFolder = relative.size();
    SearchRec rec;
    while (search->FindNext(rec)) {
      if (Cancelled()) return false;
      const std::string& name = rec.Name;
      if (name == "." || name == "..") continue;
      // Past what an entry can point at, the folder is not read rather than read wrongly.
      if (name.size() > UINT16_MAX || out.names.size() + name.size() > UINT32_MAX) return false;
      const bool isFolder = (rec.Attr & faDirectory) != 0;
      bool excluded = false;
      if (filter && isFolder) {
        relative.resize(relativeFolder);
        relative += name;
        excluded = filter->PatternsExclude(relative, true);
      }
      const Listing::Entry entry{static_cast<std::uint32_t>(out.names.size()),
                                 static_cast<std::uint16_t>(name.size()), rec.Link,
                                 rec.DetailsUnknown, excluded, rec.Time};
      out.names += name;
      (isFolder ? out.folders : out.files).push_back(entry);
      if (request_.Collect && !isFolder) out.sizes.push_back(rec.Size);
    }
    return true;
  }

 private:
  Platform& platform_;
  const FolderStepRequest& request_;
  const std::atomic<std::uint64_t>& generation_;
  std::uint64_t mine_;
};

// Whether any of the names holds a byte beyond ASCII: only then can a file system's folding
// pair what the marking's a-to-z comparison did not.
bool BeyondAscii(const std::vector<LoneName>& names) {
  for (const LoneName& lone : names)
    for (const char c : lone.name)
      if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// A file of a listing as a collector is told of it.
CollectedEntry CollectedFileOf(const Listing& listing, std::uint32_t k) {
  const Listing::Entry& e = listing.files[k];
  CollectedEntry entry;
  entry.Exists = true;
  entry.Link = e.link;
  entry.Unknown = e.unknown;
  entry.Size = listing.sizes[k];
  entry.Time = e.time;
  return entry;
}

void NoteUnreadable(Tally& tally, const std::string& folder) {
  const std::lock_guard<std::mutex> lock(tally.mutex);
  if (tally.unreadable.empty()) tally.unreadable = folder;
}

FolderStep StepOf(Tally& tally) {
  FolderStep step;
  step.Differing = tally.differing.load();
  step.OneSided = tally.oneSided.load();
  step.LinksNotFollowed = tally.linksNotFollowed.load();
  step.TooDeepLevel = tally.tooDeepLevel.load();
  {
    const std::lock_guard<std::mutex> lock(tally.mutex);
    step.Unreadable = tally.unreadable;
  }
  if (step.Differing > 0 || step.OneSided > 0)
    step.State = StepState::DiffersInside;  // known to differ, even where more is unknown
  else if (!step.Unreadable.empty())
    step.State = StepState::Unreadable;
  else if (step.TooDeepLevel > 0)
    step.State = StepState::TooDeep;
  else if (step.LinksNotFollowed > 0)
    step.State = StepState::LinksNotFollowed;
  else
    step.State = StepState::InStep;
  return step;
}

}  // namespace

bool FolderStepWork::Process(Job& job, std::uint32_t pair, std::uint32_t depth,
                             const std::string& upperFolder, const std::string& lowerFolder,
                             std::unique_ptr<Frame>& below) {
  Tally& tally = job.tallies[pair];
  const FolderStepRequest& request = job.request;
  PairReader reader(platform_, request, generation_, job.generation);
  if (reader.Cancelled()) return false;
  Listing upper, lower;
  const bool upperRead = reader.Read(upperFolder, upper, request.UpperFolder.size());
  const bool lowerRead = upperRead && reader.Read(lowerFolder, lower, request.LowerFolder.size());
  if (reader.Cancelled()) return false;  // dropped: nothing of this job is delivered any more
  StepCollector* const collect = request.Collect;
  if (!upperRead || !lowerRead) {
    NoteUnreadable(tally, upperRead ? lowerFolder : upperFolder);
    if (collect)
      collect->NotCompared(StepCollector::Unseen::Unreadable,
                           upperRead ? lowerFolder : upperFolder);
  } else {
    // Whether an entry that would count is left out: asked only of what differs, so that the
    // rules cost nothing where the trees agree. Its path below the pair's folders, on the side
    // it was found on.
    const ExcludeFilter* filter =
        request.Exclude && request.Exclude->Active() ? request.Exclude.get() : nullptr;
    std::string relative;
    const auto excluded = [&](bool lowerSide, std::string_view name, bool folder) {
      if (!filter) return false;
      const std::string& path = lowerSide ? lowerFolder : upperFolder;
      relative.assign(path, lowerSide ? request.LowerFolder.size() : request.UpperFolder.size());
      relative.append(name);
      return filter->Excludes(relative, folder);
    };
    // Files against files, by the marking's rules.
    const std::vector<std::string_view> uf = upper.Names(upper.files);
    const std::vector<std::string_view> lf = lower.Names(lower.files);
    std::uint32_t differing = 0, oneSided = 0;
    bool unknown = false;
    FileTime tolerance = 0;
    if (request.TimeStep && !upper.files.empty() && !lower.files.empty())
      tolerance = std::max(request.TimeStep(upperFolder), request.TimeStep(lowerFolder));
    // Names the marking's walk leaves alone on both sides may still name one file where a file
    // system folds case beyond a to z (Ä.txt and ä.txt on a stick); the two folders' foldings
    // are asked at most once, and only where such a pair can be.
    bool foldingAsked = false;
    NameFolding folding = nullptr;
    std::vector<LoneName> upperLone, lowerLone;
    const auto pairFolded = [&](const auto& pairUp) {
      if (upperLone.empty() || lowerLone.empty()) return;
      if (!BeyondAscii(upperLone) && !BeyondAscii(lowerLone)) return;
      if (!foldingAsked) {
        foldingAsked = true;
        folding = PairFolding(platform_.FoldingOfNames(upperFolder),
                              platform_.FoldingOfNames(lowerFolder));
      }
      for (const FoldedPair& folded : PairFoldedNames(folding, upperLone, lowerLone))
        pairUp(folded.left, folded.right);
    };
    const auto pairFiles = [&](std::uint32_t a, std::uint32_t b) {
          const Listing::Entry& x = upper.files[a];
          const Listing::Entry& y = lower.files[b];
          const bool same = !x.unknown && !y.unknown &&
                            WouldMarkSame(x.time, y.time, request.LocalOffset, tolerance);
          // A collector also hears of files the marks call the same whose sizes differ.
          if (same && (!collect || upper.sizes[a] == lower.sizes[b])) return;
          if (excluded(false, uf[a], false)) return;
          if (x.unknown || y.unknown) {
            unknown = true;
            if (collect)
              collect->NotCompared(StepCollector::Unseen::DetailsUnknown,
                                   (x.unknown ? upperFolder : lowerFolder) +
                                       std::string(x.unknown ? uf[a] : lf[b]));
            return;
          }
          if (!same) ++differing;
          if (collect)
            collect->Files(upperFolder, lowerFolder, uf[a], lf[b],
                           CollectedFileOf(upper, a), CollectedFileOf(lower, b), same,
                           tolerance);
        };
    const auto fileAlone = [&](bool right, std::uint32_t k) {
          if (excluded(right, right ? lf[k] : uf[k], false)) return;
          ++oneSided;
          if (collect)
            collect->Alone(upperFolder, lowerFolder, right, right ? lf[k] : uf[k],
                           CollectedFileOf(right ? lower : upper, k));
        };
    PairNamesakes(uf, NameOrder(uf), lf, NameOrder(lf), pairFiles,
                  [&](bool right, std::uint32_t k) {
                    (right ? lowerLone : upperLone).push_back(LoneName{right ? lf[k] : uf[k], k});
                  });
    pairFolded(pairFiles);
    for (const LoneName& lone : upperLone) fileAlone(false, lone.position);
    for (const LoneName& lone : lowerLone) fileAlone(true, lone.position);
    upperLone.clear();
    lowerLone.clear();
    if (unknown) NoteUnreadable(tally, upperFolder);
    // Folders against folders; a pair of real folders is read in turn. A link is not
    // followed, so what lies behind it is not known: the pair is counted, never taken as the
    // same. Nor is a pair past the depth limit read. A pair that the patterns leave out is
    // not read at all.
    const std::vector<std::string_view> ud = upper.Names(upper.folders);
    const std::vector<std::string_view> ld = lower.Names(lower.folders);
    std::uint32_t links = 0;
    bool tooDeep = false;
    const auto pairFolders = [&](std::uint32_t a, std::uint32_t b) {
          const Listing::Entry& x = upper.folders[a];
          const Listing::Entry& y = lower.folders[b];
          if (x.excluded || y.excluded) return;
          if (x.link || y.link) {
            ++links;
            if (collect)
              collect->NotCompared(StepCollector::Unseen::LinkNotFollowed,
                                   (x.link ? upperFolder : lowerFolder) +
                                       std::string(x.link ? ud[a] : ld[b]));
            return;
          }
          if (depth + 1 > request.MaxDepth) {
            tooDeep = true;
            if (collect)
              collect->NotCompared(StepCollector::Unseen::TooDeep,
                                   upperFolder + std::string(ud[a]) + '\\');
            return;
          }
          if (!below) {
            below = std::make_unique<Frame>();
            below->pair = pair;
            below->depth = depth + 1;
            below->upper = upperFolder;
            below->lower = lowerFolder;
          }
          below->Add(ud[a], ld[b]);
        };
    const auto folderAlone = [&](bool right, std::uint32_t k) {
          const Listing::Entry& e = right ? lower.folders[k] : upper.folders[k];
          if (e.excluded || excluded(right, right ? ld[k] : ud[k], true)) return;
          ++oneSided;
          if (collect) {
            CollectedEntry folder;
            folder.Exists = folder.Folder = true;
            folder.Link = e.link;
            folder.Time = e.time;
            collect->Alone(upperFolder, lowerFolder, right, right ? ld[k] : ud[k], folder);
          }
        };
    PairNamesakes(ud, NameOrder(ud), ld, NameOrder(ld), pairFolders,
                  [&](bool right, std::uint32_t k) {
                    (right ? lowerLone : upperLone).push_back(LoneName{right ? ld[k] : ud[k], k});
                  });
    pairFolded(pairFolders);
    for (const LoneName& lone : upperLone) folderAlone(false, lone.position);
    for (const LoneName& lone : lowerLone) folderAlone(true, lone.position);
    if (differing) tally.differing.fetch_add(differing, std::memory_order_relaxed);
    if (oneSided) tally.oneSided.fetch_add(oneSided, std::memory_order_relaxed);
    if (links) tally.linksNotFollowed.fetch_add(links, std::memory_order_relaxed);
    // Every pair past the limit lies at the same level, the first one below it.
    if (tooDeep) tally.tooDeepLevel.store(depth + 1, std::memory_order_relaxed);
  }
  if (below)
    tally.pending.fetch_add(static_cast<std::uint32_t>(below->children.size()),
                            std::memory_order_acq_rel);
  if (tally.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    const FolderPair& top = request.Pairs[pair];
    job.deliver(job.generation, FolderStepResult{top.UpperRow, top.LowerRow, StepOf(tally)});
  }
  return true;
}

namespace {

// Whether a thread holding `own` has a frame it can hand over and still keep work: a frame
// besides its deepest, or two subfolders left in its only one.
bool CanShare(const std::vector<std::unique_ptr<Frame>>& own) {
  return own.size() > 1 || (own.size() == 1 && own.front()->Left() > 1);
}

}  // namespace

void FolderStepWork::Run() {
  if (options_.BackgroundPriority) platform_.LowerThreadPriority();
  // The frames of this thread, deepest last: a thread takes from the shared frames only when
  // its own run out, and hands its shallowest over when another thread waits, so the lock is
  // taken rarely however many folders there are.
  std::vector<std::unique_ptr<Frame>> own;
  std::shared_ptr<Job> job;
  std::string upperPath, lowerPath;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (own.empty()) {
      ++waiting_;
      wake_.wait(lock, [&] { return stopping_ || (job_ && !job_->queue.empty()); });
      --waiting_;
      if (stopping_) return;
      job = job_;
      std::pop_heap(job->queue.begin(), job->queue.end(), LaterFrame{});
      own.push_back(std::move(job->queue.back()));
      job->queue.pop_back();
      ++busy_;
    }
    lock.unlock();
    bool dropped = false;
    while (!own.empty()) {
      Frame& frame = *own.back();
      frame.Take(upperPath, lowerPath);
      const std::uint32_t pair = frame.pair;
      const std::uint32_t depth = frame.depth;
      if (frame.Left() == 0) own.pop_back();  // gone before the folders below are read
      std::unique_ptr<Frame> below;
      if (!Process(*job, pair, depth, upperPath, lowerPath, below)) {
        dropped = true;
        break;
      }
      if (below) own.push_back(std::move(below));
      if (waiting_.load(std::memory_order_relaxed) > 0 && CanShare(own)) break;
    }
    lock.lock();
    if (dropped || job_ != job) own.clear();
    // Another thread waits: it gets this thread's shallowest frame (or half of it), one frame
    // for each waiting thread that has none to take yet.
    std::size_t handed = 0;
    while (CanShare(own) && job->queue.size() < waiting_.load(std::memory_order_relaxed)) {
      if (own.size() > 1) {
        job->queue.push_back(std::move(own.front()));
        own.erase(own.begin());
      } else {
        job->queue.push_back(own.front()->Split());
      }
      std::push_heap(job->queue.begin(), job->queue.end(), LaterFrame{});
      ++handed;
    }
    for (std::size_t k = 0; k < handed; ++k) wake_.notify_one();
    if (!own.empty()) continue;
    --busy_;
    job.reset();
    if (busy_ == 0 && (!job_ || job_->queue.empty())) {
      // The work has ended (or been dropped): the memory of its folders goes back to the
      // system rather than staying with the process until the next work.
      lock.unlock();
      GiveBackFreeMemory();
      lock.lock();
    }
    idle_.notify_all();
  }
}

}  // namespace tandrel
