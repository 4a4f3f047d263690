// SPDX-License-Identifier: GPL-3.0-or-later
// The plan that brings a pair of folders in step: every file below the pair whose namesake
// would not be marked the same, the newer going over the older, what is on one side only copied
// to the other (a folder with all it holds, empty folders too), and the pairs whose direction
// cannot be told shown as conflicts. Nothing in such a plan ever deletes: only the memory of the
// pair's last run (core/MemoryPlan.h) turns items into deletions. Worked out by the folder-state
// work, so each tree is read once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ExcludeFilter.h"
#include "core/StepCollector.h"
#include "platform/FileTime.h"
#include "platform/Platform.h"

namespace tandrel {

enum class PlanDirection : std::uint8_t {
  UpperToLower,  // written `>`
  LowerToUpper,  // written `<`
  Conflict,      // written `?`: acted on only once the user picks a direction
};

enum class PlanReason : std::uint8_t {
  UpperNewer,       // both there, the upper file newer
  LowerNewer,
  OnlyUpper,        // nothing of the name in the lower folder
  OnlyLower,
  SameTimeOtherSize,  // conflict: the marks say the same, the sizes differ
  HourApart,          // conflict: exactly an hour apart on a drive that keeps local times
  // Judged by the memory of the pair's last run (core/MemoryPlan.h):
  ChangedInUpper,     // changed in the upper folder since, the lower file not
  ChangedInLower,
  ChangedOnBoth,      // conflict
  NewOnBoth,          // conflict: made on both sides since, and not the same
  GoneFromUpper,      // deleted in the upper folder since, the lower file unchanged
  GoneFromLower,
  GoneFromUpperChangedInLower,  // conflict: nothing changed since is deleted
  GoneFromLowerChangedInUpper,
  MovedInUpper,       // moved in the upper folder since, the lower file unchanged at the old path
  MovedInLower,
};

// What an item does on the side it goes to.
enum class PlanKind : std::uint8_t {
  Copy,    // `>` / `<`: the file copied over, the folder made
  Delete,  // `>-` / `<-`: the file to the trash, the folder removed once empty
  Move,    // `>>` / `<<`: the file or folder at From renamed to the item's path, on its volume
};

struct PlanSide {
  bool Exists = false;
  std::int64_t Size = 0;
  FileTime Time = 0;  // last write, universal time
  std::uint64_t Id = 0;  // the file system's file id, 0 where none is known; never compared
  bool operator==(const PlanSide& other) const {
    return Exists == other.Exists && Size == other.Size && Time == other.Time;
  }
};

struct PlanItem {
  // Below the pair's folders, components separated by backslashes as the window writes them
  // (`sub\file.txt`); a folder's path ends with a backslash. The two differ only where the
  // namesakes differ in case.
  std::string UpperPath;
  std::string LowerPath;
  bool Folder = false;  // a folder to be made on the other side (what it holds follows it)
  PlanDirection Direction = PlanDirection::UpperToLower;
  PlanReason Reason = PlanReason::UpperNewer;
  PlanSide Upper;
  PlanSide Lower;
  PlanKind Action = PlanKind::Copy;
  // A deletion from a side that looks wiped (see MemoryPlan.h): never carried out unasked.
  bool Guarded = false;
  // A move: the path it is moved from, on the side it goes to (as the paths above).
  std::string From = {};
  // The path on the side the item is copied from (the upper one for a conflict).
  const std::string& Path() const {
    return Direction == PlanDirection::LowerToUpper ? LowerPath : UpperPath;
  }
};

// What the plan could not look at below the pair; nothing there is in the plan.
struct PlanNotice {
  StepCollector::Unseen Why = StepCollector::Unseen::Unreadable;
  std::string Path;  // a drive path
};

class PairMemory;

// How the memory of the pair's last run bore on a plan.
enum class PlanMemory : std::uint8_t {
  None,      // the pair has none: the rules of marks alone, nothing deleted
  Used,
  SetAside,  // one that could not be read was set aside: the rules of marks alone
};

struct PairPlan {
  std::string UpperFolder;  // drive paths ending with a backslash
  std::string LowerFolder;
  std::vector<PlanItem> Items;  // in path order, each folder before what it holds
  std::vector<PlanNotice> Notices;
  bool Cancelled = false;
  PlanMemory Memory = PlanMemory::None;
  std::string MemoryAside = {};  // SetAside: the name the memory file was given
  // A side looks wiped (its folder empty, or more than half of the files remembered on it
  // gone): no deletion is carried from it unasked.
  bool UpperLooksWiped = false;
  bool LowerLooksWiped = false;
  // With PlanRequest::CollectInStep: what was in step when the plan was worked out.
  std::shared_ptr<PairMemory> InStep = {};
  // Not Apart: the folders are one, or one lies inside the other, and nothing was read (a
  // folder cannot be brought in step with itself, nor copied into itself).
  FolderOverlap Overlap = FolderOverlap::Apart;
  // Whether the exclusion's rules were in force, and how many entries that would otherwise
  // have been looked at they left out (where the request's rules keep a tally).
  bool Excluding = false;
  std::size_t LeftOut = 0;
};

struct PlanRequest {
  std::string UpperFolder;  // the pair (drive paths ending with a backslash)
  std::string LowerFolder;
  std::uint32_t Attributes = faAnyFile;  // an entry is in the plan only where a list shows it
  FileTime LocalOffset = 0;              // as the marking's time texts use it
  std::shared_ptr<const ExcludeFilter> Exclude;  // none: nothing left out
  unsigned MaxDepth = 64;
  // The plan of one folder entry of the pair's folders and its namesake only (the names as each
  // list shows them), or of a folder on one side only when the other name is empty; both empty:
  // the whole pair. Paths stay below the pair's folders, so the exclusion sees them as the
  // folder states do; nothing else of the pair is read.
  std::string UpperEntry;
  std::string LowerEntry;
  // Also gather every file and folder in step (PairPlan::InStep), for the memory of the run.
  bool CollectInStep = false;
};

// The action of an item as `--plan` writes it: ">", "<", "?", ">-", "<-", ">>" or "<<".
const char* PlanAction(const PlanItem& item);
// The item as one line, its paths as the plan keeps them (unescaped): `> path`, `< path`,
// `? path`, `>- path`, `<- path`, `>> from -> path` or `<< from -> path`. `--plan` writes the
// paths escaped (core/PlanPathText.h).
std::string PlanLine(const PlanItem& item);

// Whether the folders of a request overlap: the pair's two folders (FirstInside: the upper one
// lies inside the lower one), and for the plan of a folder entry the two folders it compares
// (or, for a folder on one side only, that folder and the folder it is to be copied into).
FolderOverlap PairOverlap(Platform& platform, const PlanRequest& request);

// Works out the plan of a pair. `found` (when set) is told of items as they are found (on a
// worker thread, in no order); `stop` (when set) ends the work early, with Cancelled set.
PairPlan WorkOutPlan(Platform& platform, const PlanRequest& request,
                     const std::function<void(const std::vector<PlanItem>&)>& found = {},
                     const std::atomic<bool>* stop = nullptr);

}  // namespace tandrel
