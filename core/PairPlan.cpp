// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PairPlan.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/FolderStepWork.h"
#include "core/PairMemory.h"

namespace tandrel {

// A conflict is settled first, so its action is never looked at. For the rest the arrow points at
// the side that is changed: a deletion going from upper to lower gives ">-", a move the other way
// "<<". A copy leaves the switch for the plain arrow at the end.
const char* PlanAction(const PlanItem& item) {
  if (item.Direction == PlanDirection::Conflict) return "?";
  const bool down = item.Direction == PlanDirection::UpperToLower;
  switch (item.Action) {
    case PlanKind::Delete:
      return down ? ">-" : "<-";
    case PlanKind::Move:
      return down ? ">>" : "<<";
    case PlanKind::Copy:
      break;
  }
  return down ? ">" : "<";
}

std::string PlanLine(const PlanItem& item) {
  const bool down = item.Direction == PlanDirection::UpperToLower;
  std::string line = PlanAction(item);
  line += ' ';
  if (item.Direction != PlanDirection::Conflict && item.Action == PlanKind::Move)
    return line.append(item.From).append(" -> ").append(down ? item.LowerPath : item.UpperPath);
  // A deletion names the file on the side it goes from.
  if (item.Direction != PlanDirection::Conflict && item.Action == PlanKind::Delete)
    return line.append(down ? item.LowerPath : item.UpperPath);
  return line.append(item.Path());
}

namespace {

constexpr FileTime kHour = 3600 * kFileTimeTicksPerSecond;
// Items are handed to the caller in batches of about this many.
constexpr std::size_t kBatch = 256;

PlanSide SideOf(const CollectedEntry& entry) {
  return PlanSide{true, entry.Size, entry.Time, entry.Id};
}

// A folder on one side only, whose contents go across with it: read after the comparison,
// the only time anything reads it.
struct LoneFolder {
  bool lowerSide = false;
  std::string upperPath;  // relative, ending with a backslash
  std::string lowerPath;
  // Counts backslashes in the relative path: `a\` is 1 and `a\b\` is 2.
  unsigned depth = 0;  // of the folder below the pair (1: the pair's own subfolder)
};

// Gathers the plan from what the folder-state work tells.
class PlanCollector : public StepCollector {
 public:
  // Both arguments are kept as references, so the request and the callback must outlive the
  // collector.
  PlanCollector(const PlanRequest& request,
                const std::function<void(const std::vector<PlanItem>&)>& found)
      : request_(request), found_(found) {}

  // The order of the tests matters: a pair marked as the same time is a conflict before its times
  // are looked at, and the hour's difference is tested before either side may count as newer.
  void Files(const std::string& upperFolder, const std::string& lowerFolder,
             std::string_view upperName, std::string_view lowerName, const CollectedEntry& upper,
             const CollectedEntry& lower, bool markedSame, FileTime tolerance) override {
    PlanItem item;
    item.UpperPath = Relative(upperFolder, false).append(upperName);
    item.LowerPath = Relative(lowerFolder, true).append(lowerName);
    item.Upper = SideOf(upper);
    item.Lower = SideOf(lower);
    // The earlier time is taken from the later, so the distance never falls below zero. With a
    // tolerance of 2 seconds the test below takes distances above 3598 and below 3602 seconds for
    // the hour; a tolerance of 0 turns it off.
    const FileTime apart = upper.Time > lower.Time ? upper.Time - lower.Time
                                                   : lower.Time - upper.Time;
    if (markedSame) {
      item.Direction = PlanDirection::Conflict;
      item.Reason = PlanReason::SameTimeOtherSize;
    } else if (tolerance > 0 && apart + tolerance > kHour && apart < kHour + tolerance) {
      // A drive that keeps local times (FAT) shows a file an hour off after a change of
      // summer time: which one is newer cannot be told.
      item.Direction = PlanDirection::Conflict;
      item.Reason = PlanReason::HourApart;
    } else if (upper.Time > lower.Time) {
      item.Direction = PlanDirection::UpperToLower;
      item.Reason = PlanReason::UpperNewer;
    } else {
      item.Direction = PlanDirection::LowerToUpper;
      item.Reason = PlanReason::LowerNewer;
    }
    Add(std::move(item));
  }

  void Alone(const std::string& upperFolder, const std::string& lowerFolder, bool lowerSide,
             std::string_view name, const CollectedEntry& entry) override {
    // Notices carry the full path on the side the entry lies on, while items carry paths relative
    // to the pair's folders.
    const std::string& folder = lowerSide ? lowerFolder : upperFolder;
    // Links and entries without details end here as notices: they get no plan item, and a linked
    // folder is never queued for reading.
    if (entry.Folder && entry.Link) {
      NotCompared(Unseen::LinkNotFollowed, folder + std::string(name));
      return;
    }
    if (entry.Unknown) {
      NotCompared(Unseen::DetailsUnknown, folder + std::string(name));
      return;
    }
    // Both paths are filled in though only one side has the entry: the other one says where it
    // will go.
    PlanItem item;
    item.UpperPath = Relative(upperFolder, false).append(name);
    item.LowerPath = Relative(lowerFolder, true).append(name);
    item.Direction = lowerSide ? PlanDirection::LowerToUpper : PlanDirection::UpperToLower;
    item.Reason = lowerSide ? PlanReason::OnlyLower : PlanReason::OnlyUpper;
    item.Folder = entry.Folder;
    if (entry.Folder) {
      item.UpperPath += '\\';
      item.LowerPath += '\\';
      (lowerSide ? item.Lower : item.Upper) = PlanSide{true, 0, entry.Time};
      const std::string& path = lowerSide ? item.LowerPath : item.UpperPath;
      // This lock ends with the block, before Add below takes the same mutex. Held any longer, it
      // would make the thread wait for itself.
      const std::lock_guard<std::mutex> lock(mutex_);
      // The paths are copied here because the item itself is moved away by Add. The backslashes
      // are counted after the closing one was appended, which the depth relies on.
      lone_.push_back(LoneFolder{lowerSide, item.UpperPath, item.LowerPath,
                                 static_cast<unsigned>(std::count(path.begin(), path.end(), '\\'))});
    } else {
      (lowerSide ? item.Lower : item.Upper) = SideOf(entry);
    }
    Add(std::move(item));
  }

  void NotCompared(Unseen why, const std::string& path) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back(PlanNotice{why, path});
  }

  bool WantsInStep() const override { return request_.CollectInStep; }
  // The path is remembered in the upper side's spelling and the lower name is ignored, so where
  // the two differ, a lookup has to use the upper one.
  void InStep(const std::string& upperFolder, const std::string& lowerFolder,
              std::string_view upperName, std::string_view, const CollectedEntry& upper,
              const CollectedEntry& lower) override {
    std::string path = Relative(upperFolder, false).append(upperName);
    (void)lowerFolder;
    if (upper.Folder) path += '\\';
    const std::lock_guard<std::mutex> lock(mutex_);
    inStep_.Add(path, upper.Folder, RememberedSide{upper.Size, upper.Time, upper.Id},
                RememberedSide{lower.Size, lower.Time, lower.Id});
  }

  // Takes no lock, like TakeItems and TakeNotices: call it once the comparison has ended, and only
  // once, as the contents are moved out.
  PairMemory TakeInStep() { return std::move(inStep_); }

  void Add(PlanItem item) {
    const std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
    // The callback runs with the lock held, so it must not call back into the collector, and other
    // threads adding items wait until it returns.
    if (found_ && items_.size() - handed_ >= kBatch) HandOver();
  }

  // Hands the items not yet told to the caller (under the lock).
  void HandOver() {
    // The caller gets copies in the order of finding; the items themselves stay for the finished
    // plan. With 600 items, Add hands over 256 twice and Flush the last 88.
    if (!found_ || handed_ == items_.size()) return;
    found_(std::vector<PlanItem>(items_.begin() + static_cast<std::ptrdiff_t>(handed_),
                                 items_.end()));
    handed_ = items_.size();
  }

  void Flush() {
    const std::lock_guard<std::mutex> lock(mutex_);
    HandOver();
  }

  std::vector<LoneFolder> TakeLoneFolders() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::move(lone_);
  }

  std::vector<PlanItem> TakeItems() { return std::move(items_); }
  std::vector<PlanNotice> TakeNotices() { return std::move(notices_); }

 private:
  // `folder` below the pair's folder of its side, ending with a backslash (empty at the top).
  std::string Relative(const std::string& folder, bool lowerSide) const {
    // The folder is expected to begin with its side's top: `C:\a\sub\` below `C:\a\` gives `sub\`.
    // The smaller of the two lengths keeps substr from throwing when the folder is the shorter.
    const std::string& top = lowerSide ? request_.LowerFolder : request_.UpperFolder;
    return folder.substr(std::min(top.size(), folder.size()));
  }

  const PlanRequest& request_;
  const std::function<void(const std::vector<PlanItem>&)>& found_;
  std::mutex mutex_;
  std::vector<PlanItem> items_;
  // How many items from the front of items_ the caller has been told of.
  std::size_t handed_ = 0;
  std::vector<PlanNotice> notices_;
  std::vector<LoneFolder> lone_;
  PairMemory inStep_;
};

// Adds what a folder on one side only holds, all the way down (links to folders are not
// followed, and nothing past the depth limit is read).
void AddLoneFolder(Platform& platform, const PlanRequest& request, const LoneFolder& folder,
                   PlanCollector& collector, const std::atomic<bool>* stop) {
  const std::string& top = folder.lowerSide ? request.LowerFolder : request.UpperFolder;
  // A stack of folders still to read stands in for recursion, so deep trees do not use up the
  // thread's own stack.
  std::vector<LoneFolder> todo{folder};
  while (!todo.empty()) {
    // Looked at between folders only: a folder once begun is read to its end, and what was added
    // before stays.
    if (stop && stop->load()) return;
    // Moved out before the pop, since a reference into the stack would dangle.
    const LoneFolder here = std::move(todo.back());
    todo.pop_back();
    const std::string& relative = here.lowerSide ? here.lowerPath : here.upperPath;
    const std::string drivePath = top + relative;
    const std::unique_ptr<FileSearch> search =
        platform.FindForComparison(drivePath + "*.*", request.Attributes);
    if (!search) {
      collector.NotCompared(StepCollector::Unseen::Unreadable, drivePath);
      // Only this folder's contents are missed; its own item was added when it was found.
      continue;
    }
    std::vector<LoneFolder> below;
    SearchRec rec;
    while (search->FindNext(rec)) {
      // Following these would lead back to the same folder or its parent.
      if (rec.Name == "." || rec.Name == "..") continue;
      const bool isFolder = (rec.Attr & faDirectory) != 0;
      // Comes before the other checks, so an excluded entry leaves no notice either.
      if (request.Exclude && request.Exclude->Excludes(relative + rec.Name, isFolder)) continue;
      if (rec.DetailsUnknown) {
        collector.NotCompared(StepCollector::Unseen::DetailsUnknown, drivePath + rec.Name);
        continue;
      }
      if (isFolder && rec.Link) {
        collector.NotCompared(StepCollector::Unseen::LinkNotFollowed, drivePath + rec.Name);
        continue;
      }
      // With a limit of 3, a folder found inside one of depth 3 would be the fourth level: it gets
      // a notice but no item.
      if (isFolder && here.depth + 1 > request.MaxDepth) {
        collector.NotCompared(StepCollector::Unseen::TooDeep, drivePath + rec.Name + '\\');
        continue;
      }
      PlanItem item;
      item.UpperPath = here.upperPath + rec.Name;
      item.LowerPath = here.lowerPath + rec.Name;
      item.Folder = isFolder;
      item.Direction =
          here.lowerSide ? PlanDirection::LowerToUpper : PlanDirection::UpperToLower;
      item.Reason = here.lowerSide ? PlanReason::OnlyLower : PlanReason::OnlyUpper;
      (here.lowerSide ? item.Lower : item.Upper) =
          PlanSide{true, isFolder ? 0 : rec.Size, rec.Time, rec.FileId};
      if (isFolder) {
        item.UpperPath += '\\';
        item.LowerPath += '\\';
        below.push_back(LoneFolder{here.lowerSide, item.UpperPath, item.LowerPath,
                                   here.depth + 1});
      }
      collector.Add(std::move(item));
    }
    // Put on in reverse, so the first subfolder found is on top and read next: after `a` and `b`,
    // all of `a` is read before `b`.
    todo.insert(todo.end(), std::make_move_iterator(below.rbegin()),
                std::make_move_iterator(below.rend()));
  }
}

}  // namespace

FolderOverlap PairOverlap(Platform& platform, const PlanRequest& request) {
  const FolderOverlap pair = platform.FoldersOverlap(request.UpperFolder, request.LowerFolder);
  if (pair != FolderOverlap::Apart || (request.UpperEntry.empty() && request.LowerEntry.empty()))
    return pair;
  // An entry may be a link that leads into the other side.
  const auto below = [](const std::string& folder, const std::string& entry) {
    return entry.empty() ? folder : folder + entry + '\\';
  };
  return platform.FoldersOverlap(below(request.UpperFolder, request.UpperEntry),
                                 below(request.LowerFolder, request.LowerEntry));
}

PairPlan WorkOutPlan(Platform& platform, const PlanRequest& request,
                     const std::function<void(const std::vector<PlanItem>&)>& found,
                     const std::atomic<bool>* stop) {
  PairPlan plan;
  plan.UpperFolder = request.UpperFolder;
  plan.LowerFolder = request.LowerFolder;
  plan.Overlap = PairOverlap(platform, request);
  if (plan.Overlap != FolderOverlap::Apart) return plan;
  PlanCollector collector(request, found);
  // True when exactly one entry is named. With both named the two are compared, with neither the
  // folders themselves.
  const bool lone = request.UpperEntry.empty() != request.LowerEntry.empty();
  if (lone) {
    // A folder on one side only: it goes across with all it holds, and nothing is compared.
    const bool lowerSide = request.UpperEntry.empty();
    const std::string& name = lowerSide ? request.LowerEntry : request.UpperEntry;
    const std::string& folder = lowerSide ? request.LowerFolder : request.UpperFolder;
    SearchRec details;
    CollectedEntry entry;
    // A file, or nothing at all, under that name ends as an unreadable notice. A folder goes
    // through Alone, which also turns away links and queues it for the reading further down.
    if (platform.GetFileDetails(folder + name, details) && (details.Attr & faDirectory)) {
      entry.Exists = entry.Folder = true;
      entry.Link = details.Link;
      entry.Time = details.Time;
      collector.Alone(request.UpperFolder, request.LowerFolder, lowerSide, name, entry);
    } else {
      collector.NotCompared(StepCollector::Unseen::Unreadable, folder + name + '\\');
    }
  } else {
    FolderStepRequest steps;
    steps.UpperFolder = request.UpperFolder;
    steps.LowerFolder = request.LowerFolder;
    // One entry and its namesake, or the two folders themselves.
    steps.Pairs.push_back(FolderPair{0, 0, request.UpperEntry, request.LowerEntry});
    steps.Attributes = request.Attributes;
    steps.LocalOffset = request.LocalOffset;
    steps.MaxDepth = request.MaxDepth;
    steps.Exclude = request.Exclude;
    steps.Collect = &collector;
    // The time steps of the two folders' file systems (FAT keeps 2 seconds), asked once.
    const FileTime upperStep = platform.WriteTimeStep(request.UpperFolder);
    const FileTime lowerStep = platform.WriteTimeStep(request.LowerFolder);
    // The upper folder's path is captured by value, since the steps are moved into the work.
    steps.TimeStep = [upperFolder = request.UpperFolder, upperStep,
                      lowerStep](const std::string& folder) {
      return folder.compare(0, upperFolder.size(), upperFolder) == 0 ? upperStep : lowerStep;
    };
    FolderStepWork work(platform, FolderStepWork::Options{0, false});
    std::atomic<bool> done{false};
    // The work is dropped as soon as the caller asks, whatever folder it is in.
    std::thread watch;
    if (stop)
      watch = std::thread([&] {
        while (!done.load()) {
          if (stop->load()) {
            work.Cancel();
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
    // The results are ignored here: what the plan needs arrives through the collector.
    work.Start(std::move(steps), [](std::uint64_t, const FolderStepResult&) {});
    work.Wait();
    // Set before the join, or the watching thread would go on polling and the join would not
    // return unless a stop was asked for. The join has to come before the block ends, because that
    // thread uses `work` and `done` by reference.
    done = true;
    if (watch.joinable()) watch.join();
  }
  for (const LoneFolder& folder : collector.TakeLoneFolders())
    AddLoneFolder(platform, request, folder, collector, stop);
  // Hands over the last items, too few for a batch; it must come before TakeItems empties the
  // list.
  collector.Flush();
  plan.Cancelled = stop && stop->load();
  if (request.Exclude) {
    plan.Excluding = request.Exclude->Active();
    plan.LeftOut = request.Exclude->LeftOut();
  }
  plan.Items = collector.TakeItems();
  plan.Notices = collector.TakeNotices();
  if (request.CollectInStep) {
    plan.InStep = std::make_shared<PairMemory>(collector.TakeInStep());
    // Entries came in the order of finding, and Find needs them sorted. The two places are not set
    // here, and SavePairMemory refuses a memory without them.
    plan.InStep->Seal();
  }
  // Puts a folder ahead of its contents, as `a\` sorts before `a\b.txt`. Items on the lower side
  // only have an upper path too, so one key serves for all.
  std::sort(plan.Items.begin(), plan.Items.end(), [](const PlanItem& a, const PlanItem& b) {
    return a.UpperPath != b.UpperPath ? a.UpperPath < b.UpperPath : a.LowerPath < b.LowerPath;
  });
  std::sort(plan.Notices.begin(), plan.Notices.end(),
            [](const PlanNotice& a, const PlanNotice& b) { return a.Path < b.Path; });
  return plan;
}

}  // namespace tandrel
