// SPDX-License-Identifier: GPL-3.0-or-later
// Working out, for every folder entry of the two lists, whether it is in step with its namesake
// folder in the other list: both folder trees read side by side below each pair, on threads of
// their own, the pairs at the top of the lists first and the folders nearest the top of each
// pair before deeper ones. Only a few counters per pair are kept, never the trees: the memory
// of the work follows the depth and the width of the folders being read, and goes back to the
// system when the work ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ExcludeFilter.h"
#include "core/FolderStep.h"
#include "core/StepCollector.h"
#include "core/ListItems.h"
#include "platform/Platform.h"

namespace tandrel {

// Two folder entries of the same name, one in each list. A pair whose names are both empty is
// the request's two folders themselves.
struct FolderPair {
  std::uint32_t UpperRow = 0;
  std::uint32_t LowerRow = 0;
  std::string UpperName;
  std::string LowerName;
};

// The folder entries of two lists, paired as the marking pairs files: the pairs in the upper
// list's order, and the rows of the folders that have no namesake folder in the other list.
struct TopFolders {
  std::vector<FolderPair> Pairs;
  std::vector<std::uint32_t> UpperAlone;
  std::vector<std::uint32_t> LowerAlone;
};
TopFolders PairTopFolders(const ListItems& upper, const ListItems& lower);

// What to work out: the two current folders (drive paths ending with a backslash, either may
// be empty for a pane without a folder) and their paired folder entries.
struct FolderStepRequest {
  std::string UpperFolder;
  std::string LowerFolder;
  std::vector<FolderPair> Pairs;
  // The attribute set of the lists' search: an entry counts exactly when a list would show it.
  std::uint32_t Attributes = faAnyFile;
  // The offset from universal to local time (ticks) that the time texts use.
  FileTime LocalOffset = 0;
  // The step in which the file system holding a folder (drive path) keeps last-write times,
  // in ticks (0: to the second or finer); two files of a folder pair less than the coarser
  // step of the two apart count as the same. Called on the work's threads; none: no steps.
  std::function<FileTime(const std::string& folder)> TimeStep;
  // Folders deeper than this below a pair are not read; the pair is then not known.
  unsigned MaxDepth = 64;
  // What is left out below the pairs (none: nothing). An entry left out on either side of a
  // pair of namesakes leaves the pair out; a folder left out is not read.
  std::shared_ptr<const ExcludeFilter> Exclude;
  // Told of every difference as it is counted (none: only the counts are kept). It must outlive
  // the work of this request.
  StepCollector* Collect = nullptr;
};

// The final state of one pair, for both of its entries.
struct FolderStepResult {
  std::uint32_t UpperRow = 0;
  std::uint32_t LowerRow = 0;
  FolderStep Step;
};

class FolderStepWork {
 public:
  // Called on a worker thread as each pair's state is final; `generation` is that of Start.
  using Deliver = std::function<void(std::uint64_t generation, const FolderStepResult&)>;

  struct Options {
    unsigned Threads = 0;            // 0: as many as suit the machine and the pair's drives
    bool BackgroundPriority = true;  // the threads give way to every other thread
  };

  // The threads start with the first request. `platform` is searched from several threads at
  // once.
  FolderStepWork(Platform& platform, Options options);
  explicit FolderStepWork(Platform& platform) : FolderStepWork(platform, Options{}) {}
  ~FolderStepWork();
  FolderStepWork(const FolderStepWork&) = delete;
  FolderStepWork& operator=(const FolderStepWork&) = delete;

  // Drops any work under way and starts on `request`; returns its generation. Results of
  // earlier generations may still arrive for a moment: compare the generation.
  std::uint64_t Start(FolderStepRequest request, Deliver deliver);
  // Drops the work under way at once: each thread leaves its folder at the next entry.
  void Cancel();
  // Waits until the current generation has delivered every pair or been cancelled (for tests
  // and the benchmark).
  void Wait();
  std::uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }

  struct Job;
  struct Frame;

 private:
  void Run();
  // Reads one folder pair of top pair `pair` at level `depth` below it, adds up what differs
  // and gives the pairs of its subfolders to read as `below`; false when the work was dropped.
  bool Process(Job& job, std::uint32_t pair, std::uint32_t depth, const std::string& upperFolder,
               const std::string& lowerFolder, std::unique_ptr<Frame>& below);
  void EnsureThreads();

  Platform& platform_;
  Options options_;
  bool threadsChosen_;  // the caller chose the number of threads, whatever the drives
  std::atomic<std::uint64_t> generation_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::shared_ptr<Job> job_;
  unsigned busy_ = 0;                  // threads holding folders of the job
  std::atomic<unsigned> waiting_{0};  // threads waiting for folders
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tandrel
