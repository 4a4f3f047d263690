// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a list again while it is shown: the folder is read and sorted apart from the list,
// on a thread of its own if need be, and matched with the entries shown, so that the list then
// changes in one short step that keeps every entry that stayed alike.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/ListItems.h"
#include "platform/Platform.h"

namespace tandrel {

// One list to read again: its folder, the search of that folder (none when it cannot be
// read: the list becomes empty), and the list as it is shown. Where the list is known to be
// as the disk has it but for the entries whose details change unheard (its folder's watch
// heard nothing since it was read), `names` is a search of the folder for its names
// (FindNames): while the folder still holds exactly the names shown, only those entries are
// read again, and `search` is not read at all.
struct RefillSource {
  std::string folder;
  std::unique_ptr<FileSearch> search;
  const ListItems* shown = nullptr;
  std::unique_ptr<FileSearch> names = nullptr;
};

// A list read again and matched with the list shown, ready to take its place.
struct PreparedList {
  std::string folder;
  unsigned long generation = 0;  // of the shown list it was matched with
  std::vector<int> from;         // see ListItems::Rearrange
  std::vector<TListItem> fresh;
  NamesPrint print;  // of the reading, for the list's next reading of its names
};

// Starts the search of `folder` as FillFileList does; none for an empty folder text.
std::unique_ptr<FileSearch> StartListSearch(Platform& platform, const std::string& folder);
// Starts the search of `folder` for its names alone (see RefillSource::names).
std::unique_ptr<FileSearch> StartNamesSearch(Platform& platform, const std::string& folder);

// Reads and sorts the folder of `source` and matches it with the shown list, whose names and
// texts must not change meanwhile. False when `stop` was set before the end.
bool PrepareList(Platform& platform, RefillSource& source, PreparedList& prepared,
                 const std::atomic<bool>* stop = nullptr);

// Puts a prepared list in the place of `items`, in one step, marks cleared (see
// ListItems::Rearrange). Nothing is changed when `items` was replaced since.
enum class Applied { Replaced, ChangedInPlace, Dropped };
Applied ApplyPrepared(PreparedList&& prepared, ListItems& items);

// Prepares lists on a thread of its own, one at a time.
class BackgroundRefill {
 public:
  BackgroundRefill() = default;
  ~BackgroundRefill() { Stop(); }
  BackgroundRefill(const BackgroundRefill&) = delete;
  BackgroundRefill& operator=(const BackgroundRefill&) = delete;

  // Starts preparing `sources` (none running). `done` is called on the reading thread when
  // the prepared lists can be taken.
  void Start(Platform& platform, std::vector<RefillSource> sources, std::function<void()> done);
  // Asks the reading to end and waits for it; what it prepared is dropped.
  void Stop();
  // Whether a reading was started and not yet taken or stopped.
  bool Running() const { return thread_.joinable(); }
  // Waits for the reading and returns what it prepared: one list for each source, or nothing
  // when it was stopped.
  std::vector<PreparedList> Take();

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::vector<PreparedList> prepared_;
  bool complete_ = false;
};

}  // namespace tandrel
