// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListRefill.h"

#include <utility>

#include "core/FileList.h"

namespace tandrel {

// Reads folders again and matches each with its shown list, then swaps the result in. PrepareList
// takes the shown list as const and fills a PreparedList; ApplyPrepared later changes the list
// itself in one step. BackgroundRefill runs PrepareList over its sources on one thread, and Take
// joins that thread before handing the results over.
std::unique_ptr<FileSearch> StartListSearch(Platform& platform, const std::string& folder) {
  // An empty folder text names no folder of this program (it would be the working folder).
  if (folder.empty()) return nullptr;
  return platform.FindFirst(folder + "*.*", faAnyFile);
}

std::unique_ptr<FileSearch> StartNamesSearch(Platform& platform, const std::string& folder) {
  if (folder.empty()) return nullptr;
  return platform.FindNames(folder + "*.*", faAnyFile);
}

bool PrepareList(Platform& platform, RefillSource& source, PreparedList& prepared,
                 const std::atomic<bool>* stop) {
  prepared.folder = source.folder;
  prepared.generation = source.shown->Generation();
  std::size_t nameBytes = 0;
  if (source.search || source.names)
    for (const TListItem& item : source.shown->Items()) nameBytes += item.Caption.size();
  if (source.names) {
    FolderListing names;
    const bool read = names.Read(*source.names, source.shown->Count(), nameBytes, stop);
    source.names.reset();
    // A names reading that failed without a stop falls through to the full search below.
    if (stop && stop->load()) return false;
    if (read && names.TakeUnchanged(platform, source.shown->Items(), source.shown->ReadPrint(),
                                    prepared.from, prepared.fresh)) {
      prepared.print = names.Print();
      source.search.reset();
      return !(stop && stop->load());
    }
  }
  // Without a search the listing stays empty and is matched as such.
  FolderListing listing;
  if (source.search) {
    const bool read = listing.Read(*source.search, source.shown->Count(), nameBytes, stop);
    source.search.reset();
    if (!read) return false;
    prepared.print = listing.Print();
    listing.Sort(platform);
  }
  listing.TakeChanges(platform, source.shown->Items(), prepared.from, prepared.fresh);
  return !(stop && stop->load());
}

Applied ApplyPrepared(PreparedList&& prepared, ListItems& items) {
  // The positions in `from` hold only for the generation matched: prepared at 7, a list since
  // cleared stands at 8 and is left alone.
  if (items.Generation() != prepared.generation) return Applied::Dropped;
  const bool replaced = items.Rearrange(prepared.from, std::move(prepared.fresh));
  // Must follow Rearrange, which resets the print.
  items.SetReadPrint(prepared.print);
  prepared.from = {};
  return replaced ? Applied::Replaced : Applied::ChangedInPlace;
}

void BackgroundRefill::Start(Platform& platform, std::vector<RefillSource> sources,
                             std::function<void()> done) {
  // Assigning to a thread that is still joinable would terminate the program.
  Stop();
  stop_ = false;
  complete_ = false;
  prepared_.clear();
  thread_ = std::thread([this, &platform, sources = std::move(sources),
                         done = std::move(done)]() mutable {
    std::vector<PreparedList> prepared(sources.size());
    bool complete = true;
    // One list that fails ends the loop, so the sources succeed together or not at all.
    for (std::size_t i = 0; i < sources.size() && complete; ++i)
      complete = PrepareList(platform, sources[i], prepared[i], &stop_);
    sources.clear();  // the searches end here
    if (complete) {
      prepared_ = std::move(prepared);
      complete_ = true;
    }
    // Runs on the reading thread, so `done` must not call Take or Stop itself: a thread cannot
    // join itself.
    if (done && !stop_) done();
  });
}

void BackgroundRefill::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  prepared_.clear();
  complete_ = false;
}

std::vector<PreparedList> BackgroundRefill::Take() {
  // The join also makes the plain members written by the thread safe to read here.
  if (thread_.joinable()) thread_.join();
  std::vector<PreparedList> prepared;
  if (complete_) prepared = std::move(prepared_);
  prepared_.clear();
  complete_ = false;
  return prepared;
}

}  // namespace tandrel
