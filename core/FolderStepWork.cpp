// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FolderStepWork.h"

#include <algorithm>
#include <queue>
#include <string_view>

#include "core/NamePairs.h"

namespace tandrel {

// One folder pair below a top pair: the two drive paths, ending with a backslash.
struct FolderStepWork::Task {
  std::uint32_t pair = 0;
  std::uint32_t depth = 0;
  std::string upper;
  std::string lower;
};

namespace {

using Task = FolderStepWork::Task;

// The pairs at the top of the lists first; within a pair, the folders nearest its top.
struct LaterTask {
  bool operator()(const Task& a, const Task& b) const {
    return a.pair != b.pair ? a.pair > b.pair : a.depth > b.depth;
  }
};

// The counters of one top pair while its trees are read.
struct Tally {
  std::atomic<std::uint32_t> pending{1};  // folder pairs queued or being read
  std::atomic<std::uint32_t> differing{0};
  std::atomic<std::uint32_t> oneSided{0};
  std::mutex mutex;
  std::string unreadable;  // the first folder that could not be read
};

// The entries of one folder as far as the comparison needs them.
struct Listing {
  struct Entry {
    std::size_t offset;
    std::uint32_t length;
    bool link;
    bool unknown;
    bool excluded;  // a folder that the patterns leave out
    FileTime time;
  };
  std::string names;
  std::vector<Entry> files;
  std::vector<Entry> folders;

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
  std::priority_queue<Task, std::vector<Task>, LaterTask> queue;  // under the work's mutex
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
  PairNamesakes(
      upperNames, NameOrder(upperNames), lowerNames, NameOrder(lowerNames),
      [&](std::uint32_t a, std::uint32_t b) {
        top.Pairs.push_back(FolderPair{upperRows[a], lowerRows[b], std::string(upperNames[a]),
                                       std::string(lowerNames[b])});
      },
      [&](bool right, std::uint32_t k) {
        (right ? top.LowerAlone : top.UpperAlone).push_back(right ? lowerRows[k] : upperRows[k]);
      });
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
  for (std::size_t k = 0; k < pairs; ++k) {
    const FolderPair& pair = job->request.Pairs[k];
    job->queue.push(Task{static_cast<std::uint32_t>(k), 0,
                         job->request.UpperFolder + pair.UpperName + '\\',
                         job->request.LowerFolder + pair.LowerName + '\\'});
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
      const bool isFolder = (rec.Attr & faDirectory) != 0;
      bool excluded = false;
      if (filter && isFolder) {
        relative.resize(relativeFolder);
        relative += name;
        excluded = filter->PatternsExclude(relative, true);
      }
      const Listing::Entry entry{out.names.size(), static_cast<std::uint32_t>(name.size()),
                                 rec.Link, rec.DetailsUnknown, excluded, rec.Time};
      out.names += name;
      (isFolder ? out.folders : out.files).push_back(entry);
    }
    return true;
  }

 private:
  Platform& platform_;
  const FolderStepRequest& request_;
  const std::atomic<std::uint64_t>& generation_;
  std::uint64_t mine_;
};

void NoteUnreadable(Tally& tally, const std::string& folder) {
  const std::lock_guard<std::mutex> lock(tally.mutex);
  if (tally.unreadable.empty()) tally.unreadable = folder;
}

FolderStep StepOf(Tally& tally) {
  FolderStep step;
  step.Differing = tally.differing.load();
  step.OneSided = tally.oneSided.load();
  {
    const std::lock_guard<std::mutex> lock(tally.mutex);
    step.Unreadable = tally.unreadable;
  }
  if (step.Differing > 0 || step.OneSided > 0)
    step.State = StepState::DiffersInside;  // known to differ, even where more is unknown
  else if (!step.Unreadable.empty())
    step.State = StepState::Unreadable;
  else
    step.State = StepState::InStep;
  return step;
}

}  // namespace

bool FolderStepWork::Process(Job& job, const Task& task, std::vector<Task>& children) {
  Tally& tally = job.tallies[task.pair];
  const FolderStepRequest& request = job.request;
  PairReader reader(platform_, request, generation_, job.generation);
  if (reader.Cancelled()) return false;
  Listing upper, lower;
  const bool upperRead = reader.Read(task.upper, upper, request.UpperFolder.size());
  const bool lowerRead = upperRead && reader.Read(task.lower, lower, request.LowerFolder.size());
  if (reader.Cancelled()) return false;  // dropped: nothing of this job is delivered any more
  const std::size_t firstChild = children.size();
  if (!upperRead || !lowerRead) {
    NoteUnreadable(tally, upperRead ? task.lower : task.upper);
  } else {
    // Whether an entry that would count is left out: asked only of what differs, so that the
    // rules cost nothing where the trees agree. Its path below the pair's folders, on the side
    // it was found on.
    const ExcludeFilter* filter =
        request.Exclude && request.Exclude->Active() ? request.Exclude.get() : nullptr;
    std::string relative;
    const auto excluded = [&](bool lowerSide, std::string_view name, bool folder) {
      if (!filter) return false;
      const std::string& path = lowerSide ? task.lower : task.upper;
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
      tolerance = std::max(request.TimeStep(task.upper), request.TimeStep(task.lower));
    PairNamesakes(
        uf, NameOrder(uf), lf, NameOrder(lf),
        [&](std::uint32_t a, std::uint32_t b) {
          const Listing::Entry& x = upper.files[a];
          const Listing::Entry& y = lower.files[b];
          const bool same = !x.unknown && !y.unknown &&
                            WouldMarkSame(x.time, y.time, request.LocalOffset, tolerance);
          if (same || excluded(false, uf[a], false)) return;
          if (x.unknown || y.unknown)
            unknown = true;
          else
            ++differing;
        },
        [&](bool right, std::uint32_t k) {
          if (!excluded(right, right ? lf[k] : uf[k], false)) ++oneSided;
        });
    if (unknown) NoteUnreadable(tally, task.upper);
    // Folders against folders; a pair of real folders is read in turn, a link is not
    // followed (its namesake being there is all that counts).
    const std::vector<std::string_view> ud = upper.Names(upper.folders);
    const std::vector<std::string_view> ld = lower.Names(lower.folders);
    PairNamesakes(
        ud, NameOrder(ud), ld, NameOrder(ld),
        [&](std::uint32_t a, std::uint32_t b) {
          const Listing::Entry& x = upper.folders[a];
          const Listing::Entry& y = lower.folders[b];
          if (x.excluded || y.excluded || x.link || y.link) return;
          std::string upperPath = task.upper;
          upperPath.append(ud[a]).push_back('\\');
          if (task.depth + 1 > request.MaxDepth) {
            NoteUnreadable(tally, upperPath);
            return;
          }
          std::string lowerPath = task.lower;
          lowerPath.append(ld[b]).push_back('\\');
          children.push_back(
              Task{task.pair, task.depth + 1, std::move(upperPath), std::move(lowerPath)});
        },
        [&](bool right, std::uint32_t k) {
          const Listing::Entry& e = right ? lower.folders[k] : upper.folders[k];
          if (!e.excluded && !excluded(right, right ? ld[k] : ud[k], true)) ++oneSided;
        });
    if (differing) tally.differing.fetch_add(differing, std::memory_order_relaxed);
    if (oneSided) tally.oneSided.fetch_add(oneSided, std::memory_order_relaxed);
  }
  const std::size_t added = children.size() - firstChild;
  if (added) tally.pending.fetch_add(static_cast<std::uint32_t>(added), std::memory_order_acq_rel);
  if (tally.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    const FolderPair& pair = request.Pairs[task.pair];
    job.deliver(job.generation, FolderStepResult{pair.UpperRow, pair.LowerRow, StepOf(tally)});
  }
  return true;
}

void FolderStepWork::Run() {
  if (options_.BackgroundPriority) platform_.LowerThreadPriority();
  // The folders this thread found and reads itself, deepest last: threads take from the shared
  // queue only when their own folders run out, and hand some over when another thread waits,
  // so the lock is taken rarely however many folders there are.
  std::vector<Task> own;
  std::shared_ptr<Job> job;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (own.empty()) {
      ++waiting_;
      wake_.wait(lock, [&] { return stopping_ || (job_ && !job_->queue.empty()); });
      --waiting_;
      if (stopping_) return;
      job = job_;
      own.push_back(std::move(const_cast<Task&>(job->queue.top())));
      job->queue.pop();
      ++busy_;
    }
    lock.unlock();
    bool dropped = false;
    while (!own.empty()) {
      const Task task = std::move(own.back());
      own.pop_back();
      if (!Process(*job, task, own)) {
        dropped = true;
        break;
      }
      if (own.size() > 1 && waiting_.load(std::memory_order_relaxed) > 0) break;
    }
    lock.lock();
    if (dropped || job_ != job) own.clear();
    if (own.size() > 1) {
      // Another thread waits: it gets the shallower half of this thread's folders.
      const std::size_t share = own.size() / 2;
      for (std::size_t k = 0; k < share; ++k) job->queue.push(std::move(own[k]));
      own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(share));
      for (std::size_t k = 0; k < share; ++k) wake_.notify_one();
    }
    if (!own.empty()) continue;
    --busy_;
    job.reset();
    if (busy_ == 0 || !job_ || job_->queue.empty()) idle_.notify_all();
  }
}

}  // namespace tandrel
