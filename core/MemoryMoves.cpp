// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/MemoryMoves.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace tandrel {

namespace {

bool Under(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

// The moves of one side: `down` for moves made in the upper folder (repeated in the lower one).
class SideMoves {
 public:
  SideMoves(PairPlan& plan, const PairMemory& memory, bool down, bool ids)
      : items_(plan.Items), memory_(memory), down_(down), ids_(ids) {}

  void Run() {
    Files();
    Folders();
    std::vector<PlanItem> kept;
    kept.reserve(items_.size());
    for (std::size_t k = 0; k < items_.size(); ++k)
      if (!dropped_[k]) kept.push_back(std::move(items_[k]));
    items_ = std::move(kept);
  }

 private:
  PlanDirection direction() const {
    return down_ ? PlanDirection::UpperToLower : PlanDirection::LowerToUpper;
  }
  // A deletion that repeats this side's deletion on the other side: a file gone here,
  // unchanged there.
  bool GoneHere(const PlanItem& item) const {
    return item.Action == PlanKind::Delete && item.Direction == direction();
  }
  // A file or folder new on this side, with nothing of it remembered.
  bool NewHere(const PlanItem& item) const {
    return item.Action == PlanKind::Copy && item.Direction == direction() &&
           item.Reason == (down_ ? PlanReason::OnlyUpper : PlanReason::OnlyLower);
  }
  const std::string& HerePath(const PlanItem& item) const {
    return down_ ? item.UpperPath : item.LowerPath;
  }
  const std::string& TherePath(const PlanItem& item) const {
    return down_ ? item.LowerPath : item.UpperPath;
  }
  const RememberedSide* Remembered(const PlanItem& item) const {
    const PairMemory::Entry* entry = memory_.Find(item.UpperPath);
    if (!entry && item.LowerPath != item.UpperPath) entry = memory_.Find(item.LowerPath);
    return entry ? (down_ ? &entry->Upper : &entry->Lower) : nullptr;
  }

  void Files() {
    dropped_.assign(items_.size(), false);
    // The gone files by what identifies them: their id, else their size and time.
    std::multimap<std::uint64_t, std::size_t> goneById;
    std::multimap<std::tuple<std::int64_t, FileTime>, std::size_t> goneByLook;
    for (std::size_t k = 0; k < items_.size(); ++k) {
      const PlanItem& item = items_[k];
      if (item.Folder || !GoneHere(item)) continue;
      const RememberedSide* was = Remembered(item);
      if (!was) continue;
      if (ids_ && was->Id != 0)
        goneById.emplace(was->Id, k);
      else if (!ids_)
        goneByLook.emplace(std::make_tuple(was->Size, was->Time), k);
    }
    std::multimap<std::tuple<std::int64_t, FileTime>, std::size_t> newByLook;
    for (std::size_t k = 0; k < items_.size(); ++k) {
      const PlanItem& item = items_[k];
      if (item.Folder || !NewHere(item)) continue;
      const PlanSide& now = down_ ? item.Upper : item.Lower;
      if (ids_) {
        if (now.Id == 0 || goneById.count(now.Id) != 1) continue;
        MakeMove(k, goneById.find(now.Id)->second);
      } else {
        newByLook.emplace(std::make_tuple(now.Size, now.Time), k);
      }
    }
    // Without ids, only a look that one gone file and one new file share.
    for (const auto& [look, k] : newByLook)
      if (newByLook.count(look) == 1 && goneByLook.count(look) == 1)
        MakeMove(k, goneByLook.find(look)->second);
  }

  void MakeMove(std::size_t newAt, std::size_t goneAt) {
    PlanItem& item = items_[newAt];
    const PlanItem& gone = items_[goneAt];
    item.Action = PlanKind::Move;
    item.Reason = down_ ? PlanReason::MovedInUpper : PlanReason::MovedInLower;
    item.From = TherePath(gone);
    // The file to be moved on the other side, as the plan found it.
    (down_ ? item.Lower : item.Upper) = down_ ? gone.Lower : gone.Upper;
    dropped_[goneAt] = true;
  }

  // A new folder all of whose files are moves from one folder gone here, to the same names, and
  // whose folders are that folder's folders: one move of the folder.
  void Folders() {
    for (std::size_t k = 0; k < items_.size(); ++k) {
      if (dropped_[k] || !items_[k].Folder || !NewHere(items_[k])) continue;
      const std::string to = HerePath(items_[k]);
      std::string from;
      std::vector<std::size_t> inside;
      bool whole = true, anyFile = false;
      for (std::size_t j = k + 1; j < items_.size() && whole; ++j) {
        const PlanItem& below = items_[j];
        if (!Under(HerePath(below), to)) break;
        inside.push_back(j);
        const std::string rest = HerePath(below).substr(to.size());
        if (below.Folder) {
          whole = NewHere(below);  // its counterpart is checked below
          continue;
        }
        if (below.Action != PlanKind::Move || below.From.size() < rest.size() ||
            below.From.compare(below.From.size() - rest.size(), rest.size(), rest) != 0) {
          whole = false;
          break;
        }
        const std::string itsFrom = below.From.substr(0, below.From.size() - rest.size());
        if (from.empty()) from = itsFrom;
        whole = whole && itsFrom == from && !from.empty() && from.back() == '\\';
        anyFile = true;
      }
      if (!whole || !anyFile) continue;
      // The old folder is gone here, and nothing of it is left but its folders' deletions.
      std::size_t oldAt = items_.size();
      bool clean = true;
      std::size_t newFolders = 0;
      for (std::size_t j : inside) newFolders += items_[j].Folder ? 1 : 0;
      std::size_t oldFolders = 0;
      for (std::size_t j = 0; j < items_.size(); ++j) {
        if (dropped_[j]) continue;
        const PlanItem& item = items_[j];
        if (item.Folder && TherePath(item) == from && GoneHere(item)) oldAt = j;
        else if (Under(TherePath(item), from) && item.Direction != PlanDirection::Conflict &&
                 item.Action == PlanKind::Delete && item.Folder && GoneHere(item))
          ++oldFolders;
        else if (Under(TherePath(item), from) && !Under(HerePath(item), to))
          clean = false;
      }
      if (oldAt == items_.size() || !clean || oldFolders != newFolders) continue;
      PlanItem& folder = items_[k];
      const PlanItem old = items_[oldAt];
      folder.Action = PlanKind::Move;
      folder.Reason = down_ ? PlanReason::MovedInUpper : PlanReason::MovedInLower;
      folder.From = from;
      (down_ ? folder.Lower : folder.Upper) = down_ ? old.Lower : old.Upper;
      dropped_[oldAt] = true;
      for (std::size_t j : inside) dropped_[j] = true;
      for (std::size_t j = 0; j < items_.size(); ++j)
        if (!dropped_[j] && items_[j].Folder && GoneHere(items_[j]) &&
            Under(TherePath(items_[j]), from))
          dropped_[j] = true;
    }
  }

  std::vector<PlanItem>& items_;
  const PairMemory& memory_;
  const bool down_;
  const bool ids_;
  std::vector<bool> dropped_;
};

}  // namespace

void FindMoves(PairPlan& plan, const PairMemory& memory, bool upperIds, bool lowerIds) {
  SideMoves(plan, memory, true, upperIds).Run();
  SideMoves(plan, memory, false, lowerIds).Run();
}

}  // namespace tandrel
