// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/MemoryPlan.h"

#include "core/MemoryMoves.h"

#include <set>

namespace tandrel {

namespace {

constexpr FileTime kHour = 3600 * kFileTimeTicksPerSecond;

enum class Change : std::uint8_t { Unchanged, Changed, New, Gone };

FileTime Apart(FileTime a, FileTime b) { return a > b ? a - b : b - a; }

// Whether a write time is the one remembered: to the file system's step, and on a file system
// that keeps local times (FAT) also an hour off, as a change of summer time shows every file.
bool SameTime(FileTime now, FileTime remembered, FileTime step) {
  const FileTime apart = Apart(now, remembered);
  if (apart <= step) return true;
  return step > 0 && apart + step >= kHour && apart <= kHour + step;
}

Change ChangeOf(const PlanSide& now, const PairMemory::Entry* entry, bool lowerSide, bool folder,
                bool ids, FileTime step) {
  if (!entry) return now.Exists ? Change::New : Change::Gone;
  if (!now.Exists) return Change::Gone;
  if (entry->Folder != folder) return Change::Changed;
  if (folder) return Change::Unchanged;
  const RememberedSide& was = lowerSide ? entry->Lower : entry->Upper;
  const bool sameId = !ids || was.Id == 0 || now.Id == 0 || was.Id == now.Id;
  return now.Size == was.Size && SameTime(now.Time, was.Time, step) && sameId ? Change::Unchanged
                                                                            : Change::Changed;
}

class Judge {
 public:
  Judge(PairPlan& plan, const PairMemory& memory, const MemoryJudging& how)
      : plan_(plan), memory_(memory), how_(how) {}

  void Run() {
    std::vector<PlanItem>& items = plan_.Items;
    for (PlanItem& item : items) JudgeItem(item);
    // A folder gone from one side whose every item below goes too is removed after them; one
    // that keeps anything stays (and is made on the other side, as before). The deepest first,
    // so a folder's folders are settled before it.
    for (std::size_t k = items.size(); k-- > 0;) {
      PlanItem& folder = items[k];
      if (!folder.Folder || !folderGone_.count(k)) continue;
      const std::string& path = folder.Direction == PlanDirection::LowerToUpper
                                    ? folder.LowerPath
                                    : folder.UpperPath;
      bool allGo = true;
      for (std::size_t j = k + 1; j < items.size(); ++j) {
        const PlanItem& below = items[j];
        const std::string& belowPath = below.Direction == PlanDirection::LowerToUpper
                                           ? below.LowerPath
                                           : below.UpperPath;
        if (belowPath.compare(0, path.size(), path) != 0) break;
        if (below.Action != PlanKind::Delete || below.Direction == PlanDirection::Conflict)
          allGo = false;
      }
      if (allGo) MakeDeletion(folder);
    }
    FindMoves(plan_, memory_, how_.UpperIds, how_.LowerIds);
    Guard();
  }

 private:
  const PairMemory::Entry* EntryOf(const PlanItem& item) const {
    if (const PairMemory::Entry* entry = memory_.Find(item.UpperPath)) return entry;
    return item.LowerPath != item.UpperPath ? memory_.Find(item.LowerPath) : nullptr;
  }

  // The item goes the way the memory tells: the side not gone is deleted.
  void MakeDeletion(PlanItem& item) {
    const bool upperGone = !item.Upper.Exists;
    item.Action = PlanKind::Delete;
    item.Direction = upperGone ? PlanDirection::UpperToLower : PlanDirection::LowerToUpper;
    item.Reason = upperGone ? PlanReason::GoneFromUpper : PlanReason::GoneFromLower;
  }

  void JudgeItem(PlanItem& item) {
    const PairMemory::Entry* entry = EntryOf(item);
    if (!entry) {
      // New on one side: copied as before. New on both and not the same: a conflict.
      if (item.Upper.Exists && item.Lower.Exists) {
        item.Direction = PlanDirection::Conflict;
        item.Reason = PlanReason::NewOnBoth;
      }
      return;
    }
    const Change upper = ChangeOf(item.Upper, entry, false, item.Folder, how_.UpperIds,
                                  how_.UpperStep);
    const Change lower = ChangeOf(item.Lower, entry, true, item.Folder, how_.LowerIds,
                                  how_.LowerStep);
    if (upper == Change::Gone || lower == Change::Gone) {
      const Change there = upper == Change::Gone ? lower : upper;
      if (item.Folder) {
        folderGone_.insert(static_cast<std::size_t>(&item - plan_.Items.data()));
      } else if (there == Change::Unchanged) {
        MakeDeletion(item);
      } else {
        // Nothing changed since the last run is deleted: the user decides.
        item.Direction = PlanDirection::Conflict;
        item.Reason = upper == Change::Gone ? PlanReason::GoneFromUpperChangedInLower
                                            : PlanReason::GoneFromLowerChangedInUpper;
      }
      return;
    }
    if (upper == Change::Changed && lower == Change::Unchanged) {
      item.Direction = PlanDirection::UpperToLower;
      item.Reason = PlanReason::ChangedInUpper;
    } else if (upper == Change::Unchanged && lower == Change::Changed) {
      item.Direction = PlanDirection::LowerToUpper;
      item.Reason = PlanReason::ChangedInLower;
    } else if (upper == Change::Changed && lower == Change::Changed) {
      item.Direction = PlanDirection::Conflict;
      item.Reason = PlanReason::ChangedOnBoth;
    }
    // Unchanged on both and yet not in step (a conflict left at the last run): as before.
  }

  // The files remembered below the plan's scope.
  std::size_t RememberedFiles() const {
    if (how_.Scope.empty()) return memory_.Files();
    std::size_t files = 0;
    for (auto it = memory_.LowerBound(how_.Scope); it != memory_.Entries().end(); ++it) {
      const std::string_view path = memory_.PathOf(*it);
      if (path.substr(0, how_.Scope.size()) != how_.Scope) break;
      if (!it->Folder) ++files;
    }
    return files;
  }

  void Guard() {
    // The files gone from each side (moved ones are not gone).
    std::size_t goneFromUpper = 0, goneFromLower = 0;
    for (const PlanItem& item : plan_.Items) {
      if (item.Folder) continue;
      if (item.Reason == PlanReason::GoneFromUpper ||
          item.Reason == PlanReason::GoneFromUpperChangedInLower)
        ++goneFromUpper;
      if (item.Reason == PlanReason::GoneFromLower ||
          item.Reason == PlanReason::GoneFromLowerChangedInUpper)
        ++goneFromLower;
    }
    const std::size_t remembered = RememberedFiles();
    plan_.UpperLooksWiped = how_.UpperEmpty || goneFromUpper * 2 > remembered;
    plan_.LowerLooksWiped = how_.LowerEmpty || goneFromLower * 2 > remembered;
    for (PlanItem& item : plan_.Items) {
      if (item.Action != PlanKind::Delete) continue;
      // `>-`: gone from the upper folder, so the upper folder is the one that may be wiped.
      item.Guarded = item.Direction == PlanDirection::UpperToLower ? plan_.UpperLooksWiped
                                                                   : plan_.LowerLooksWiped;
    }
  }

  PairPlan& plan_;
  const PairMemory& memory_;
  const MemoryJudging& how_;
  std::set<std::size_t> folderGone_;
};

// Whether the folder holds nothing at all (an empty mount point looks so).
bool FolderEmpty(Platform& platform, const std::string& folder) {
  const std::unique_ptr<FileSearch> search = platform.FindFirst(folder + "*.*", faAnyFile);
  if (!search) return false;
  SearchRec rec;
  while (search->FindNext(rec))
    if (rec.Name != "." && rec.Name != "..") return false;
  return true;
}

}  // namespace

void JudgeByMemory(PairPlan& plan, const PairMemory& memory, const MemoryJudging& how) {
  Judge(plan, memory, how).Run();
  plan.Memory = PlanMemory::Used;
}

PairPlan WorkOutPlanWithMemory(Platform& platform, const PlanRequest& request,
                               MemoryLookup& lookup,
                               const std::function<void(const std::vector<PlanItem>&)>& found,
                               const std::atomic<bool>* stop) {
  lookup = LoadPairMemory(platform, request.UpperFolder, request.LowerFolder);
  PairPlan plan = WorkOutPlan(platform, request, found, stop);
  if (lookup.What == MemoryLookup::State::SetAside) {
    plan.Memory = PlanMemory::SetAside;
    plan.MemoryAside = lookup.AsideName;
  }
  if (lookup.What != MemoryLookup::State::Found || plan.Cancelled) return plan;
  MemoryJudging how;
  how.UpperIds = platform.KeepsFileIds(request.UpperFolder);
  how.LowerIds = platform.KeepsFileIds(request.LowerFolder);
  how.UpperStep = platform.WriteTimeStep(request.UpperFolder);
  how.LowerStep = platform.WriteTimeStep(request.LowerFolder);
  how.UpperEmpty = FolderEmpty(platform, request.UpperFolder);
  how.LowerEmpty = FolderEmpty(platform, request.LowerFolder);
  if (!request.UpperEntry.empty() || !request.LowerEntry.empty())
    how.Scope = (request.UpperEntry.empty() ? request.LowerEntry : request.UpperEntry) + '\\';
  JudgeByMemory(plan, lookup.Memory, how);
  return plan;
}

}  // namespace tandrel
