// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/PlanRun.h"

#include "ops/PlanDeletion.h"
#include "ops/PlanMove.h"
#include "ops/RunLogLines.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <string_view>
#include <system_error>
#include <thread>

namespace tandrel {

namespace {

bool Chosen(const std::vector<bool>& chosen, std::size_t index) {
  return chosen.empty() || (index < chosen.size() && chosen[index]);
}

// The path of an item on its target side, below that side's folder.
const std::string& TargetPathOf(const PlanItem& item) {
  const bool toLower = item.Direction != PlanDirection::LowerToUpper;
  const std::string& path = toLower ? item.LowerPath : item.UpperPath;
  return path.empty() ? item.Path() : path;
}

std::string LastComponent(const std::string& drivePath) {
  std::string_view path = drivePath;
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  const std::size_t cut = path.rfind('\\');
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The file at `path` as it is now; Exists is false for nothing, and for a folder or an entry
// whose details cannot be read (neither is a file a plan names).
PlanSide FileNow(Platform& platform, const std::string& path, bool& somethingThere) {
  SearchRec details;
  somethingThere = platform.GetFileDetails(path, details);
  if (!somethingThere || details.DetailsUnknown || (details.Attr & faDirectory)) return {};
  return PlanSide{true, details.Size, details.Time};
}

// Whether the file at `path` is still exactly `planned`: the same size and time under the
// same spelling, or, where nothing was, still nothing under any spelling the folder takes.
bool StillAsPlanned(Platform& platform, const std::string& path, const PlanSide& planned) {
  bool somethingThere = false;
  const PlanSide now = FileNow(platform, path, somethingThere);
  if (!planned.Exists) return !somethingThere;
  // A file system that folds case reaches a file of another spelling under this name.
  return now == planned && platform.StoredName(path) == LastComponent(path);
}

CheckedTarget CheckedOf(const PlanSide& side) {
  return CheckedTarget{side.Exists, side.Size, side.Time};
}

// Files are copied on this many threads where the platform allows: each copy waits for the disk
// to hold it before its rename, and several such waits overlap (bench/plan/run-copy.sh: 4
// threads gave 0.78 of cp and a final sync on many small files, 8 gave 0.98, 16 gave 1.05).
constexpr unsigned kCopyThreads = 8;

SkipCause CauseOfCopyFailure(Platform& platform) {
  switch (platform.LastCopyFailureOnThisThread().cause) {
    case CopyFailureCause::NoSpace:
      return SkipCause::NoSpace;
    case CopyFailureCause::TargetChanged:
      return SkipCause::TargetChanged;
    case CopyFailureCause::SourceChanged:
      return SkipCause::SourceChangedWhileCopied;
    case CopyFailureCause::DriveGone:
      return SkipCause::DriveGone;
    default:
      return SkipCause::CopyFailed;
  }
}

class PlanRunner {
 public:
  PlanRunner(Platform& platform, const PairPlan& plan, const std::vector<bool>& chosen,
             const RunOptions& options)
      : platform_(platform), plan_(plan), chosen_(chosen), options_(options) {
    report_.UsedTrash = options.ToTrash;
    report_.UpperFolder = plan.UpperFolder;
    report_.LowerFolder = plan.LowerFolder;
  }

  RunReport Run() {
    CountWork();
    report_.Id = NewRunId();
    Log(platform_, {"run", plan_.UpperFolder, plan_.LowerFolder,
                    options_.ToTrash ? "trash" : "no-trash", report_.Id});
    // The folders first, in order (each before what it holds), then the files.
    std::vector<std::size_t> files, moves, deletions;
    for (std::size_t i = 0; i < plan_.Items.size(); ++i) {
      if (!Chosen(chosen_, i)) continue;
      const PlanItem& item = plan_.Items[i];
      if (item.Direction == PlanDirection::Conflict) {
        Skip(item, SkipCause::Conflict);
        continue;
      }
      if (item.Action != PlanKind::Copy) {
        (item.Action == PlanKind::Move ? moves : deletions).push_back(i);
        continue;
      }
      if (InFolderNotMade(item)) {
        Skip(item, SkipCause::FolderNotMade);
        if (!item.Folder) FileDone(0, item);
        continue;
      }
      if (item.Folder)
        MakeFolder(item);
      else
        files.push_back(i);
    }
    CopyFiles(files);
    InPlanOrder(report_.Actions, actionsAt_);
    InPlanOrder(report_.Skipped, skippedAt_);
    Move(moves);
    Delete(deletions);
    if (report_.Cancelled) RemoveEmptyFoldersMade();
    Log(platform_, {"end", std::to_string(report_.ToLower) + " to the lower folder",
                    std::to_string(report_.ToUpper) + " to the upper folder",
                    std::to_string(report_.FoldersMade) + " folders made",
                    std::to_string(report_.Skipped.size()) + " skipped",
                    report_.Cancelled ? "cancelled" : "whole"});
    return std::move(report_);
  }

 private:
  void CountWork() {
    for (std::size_t i = 0; i < plan_.Items.size(); ++i) {
      const PlanItem& item = plan_.Items[i];
      if (!Chosen(chosen_, i) || item.Folder || item.Direction == PlanDirection::Conflict ||
          item.Action != PlanKind::Copy)
        continue;
      ++progress_.FilesTotal;
      progress_.BytesTotal += static_cast<std::uint64_t>(SourceSide(item).Size);
    }
  }

  bool ToLower(const PlanItem& item) const { return item.Direction == PlanDirection::UpperToLower; }
  const PlanSide& SourceSide(const PlanItem& item) const {
    return ToLower(item) ? item.Upper : item.Lower;
  }
  const PlanSide& TargetSide(const PlanItem& item) const {
    return ToLower(item) ? item.Lower : item.Upper;
  }
  std::string SourceOf(const PlanItem& item) const {
    return (ToLower(item) ? plan_.UpperFolder : plan_.LowerFolder) + item.Path();
  }
  std::string TargetOf(const PlanItem& item) const {
    return (ToLower(item) ? plan_.LowerFolder : plan_.UpperFolder) + TargetPathOf(item);
  }
  std::string_view Arrow(const PlanItem& item) const { return ToLower(item) ? ">" : "<"; }

  void Skip(const PlanItem& item, SkipCause cause) {
    const std::lock_guard<std::mutex> lock(reportMutex_);
    report_.Skipped.push_back({item.Path(), cause});
    skippedAt_.push_back(IndexOf(item));
  }

  std::size_t IndexOf(const PlanItem& item) const {
    return static_cast<std::size_t>(&item - plan_.Items.data());
  }

  // Puts `entries` in the order of the plan's items they were made for (`at`): the copies end
  // in any order on their threads, the report is the same as for one thread.
  template <typename T>
  static void InPlanOrder(std::vector<T>& entries, const std::vector<std::size_t>& at) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return at[a] < at[b]; });
    std::vector<T> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t k : order) sorted.push_back(std::move(entries[k]));
    entries = std::move(sorted);
  }
  // Skips a file; true, as the run goes on after it.
  bool SkipFile(const PlanItem& item, SkipCause cause) {
    Skip(item, cause);
    return true;
  }

  // Copies the files, on several threads where the platform allows; a stop ends the copies in
  // progress (each leaves its old file whole) and starts no more.
  void CopyFiles(const std::vector<std::size_t>& files) {
    const std::size_t threads =
        platform_.ConcurrentCopies() ? std::min<std::size_t>(kCopyThreads, files.size()) : 1;
    inFlight_.assign(std::max<std::size_t>(threads, 1), 0);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> brokenOff{false};
    const auto work = [&](std::size_t slot) {
      while (!stopped_.load()) {
        const std::size_t k = next.fetch_add(1);
        if (k >= files.size()) return;
        const PlanItem& item = plan_.Items[files[k]];
        if (CopyOrSkip(slot, item))
          FileDone(slot, item);
        else
          brokenOff = true;
      }
    };
    std::vector<std::thread> pool;
    for (std::size_t slot = 1; slot < threads; ++slot) {
      try {
        pool.emplace_back(work, slot);
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones there (and this one) do the work
      }
    }
    work(0);
    for (std::thread& thread : pool) thread.join();
    // Cancelled only where something chosen was left undone.
    if (brokenOff || (stopped_ && next.load() < files.size())) report_.Cancelled = true;
  }

  // The moves after every copy, in order (none once the run is asked to stop).
  void Move(const std::vector<std::size_t>& moves) {
    const RunLogLine log = [this](std::initializer_list<std::string_view> fields) {
      Log(platform_, fields);
    };
    for (const std::size_t at : moves) {
      const PlanItem& item = plan_.Items[at];
      if (stopped_.load()) {
        report_.Skipped.push_back({item.Path(), SkipCause::NotStarted});
        report_.Cancelled = true;
        continue;
      }
      CarryOutMove(platform_, plan_, item, report_, log);
    }
  }

  // The deletions after every copy, last item first (a folder after what it held); none once
  // the run is asked to stop.
  void Delete(const std::vector<std::size_t>& deletions) {
    const RunLogLine log = [this](std::initializer_list<std::string_view> fields) {
      Log(platform_, fields);
    };
    for (auto it = deletions.rbegin(); it != deletions.rend(); ++it) {
      const PlanItem& item = plan_.Items[*it];
      if (stopped_.load()) {
        report_.Skipped.push_back({item.Path(), SkipCause::NotStarted});
        report_.Cancelled = true;
        continue;
      }
      CarryOutDeletion(platform_, plan_, item, report_, log);
    }
  }

  bool InFolderNotMade(const PlanItem& item) const {
    for (const std::string& folder : foldersNotMade_)
      if (item.Path().compare(0, folder.size(), folder) == 0) return true;
    return false;
  }

  // Tells how far the run has come, one call at a time (under tellMutex_); false once the
  // caller wants it to stop.
  bool Tell() {
    RunProgress now = progress_;
    now.BytesDone = bytesBefore_ + std::accumulate(inFlight_.begin(), inFlight_.end(),
                                                   std::uint64_t{0});
    if (options_.Progress && !options_.Progress(now)) stopped_ = true;
    return !stopped_;
  }

  // `done` bytes of the file in progress in copy slot `slot` are written.
  bool Copying(std::size_t slot, std::uint64_t done) {
    const std::lock_guard<std::mutex> lock(tellMutex_);
    inFlight_[slot] = done;
    return Tell();
  }

  void FileDone(std::size_t slot, const PlanItem& item) {
    const std::lock_guard<std::mutex> lock(tellMutex_);
    ++progress_.FilesDone;
    bytesBefore_ += static_cast<std::uint64_t>(SourceSide(item).Size);
    if (slot < inFlight_.size()) inFlight_[slot] = 0;
    Tell();
  }

  void MakeFolder(const PlanItem& item) {
    const std::string target = TargetOf(item);
    if (!platform_.CreateFolder(target)) {
      SearchRec details;
      if (platform_.GetFileDetails(target, details) && (details.Attr & faDirectory)) return;
      Skip(item, Troubled(SkipCause::FolderNotMade));
      foldersNotMade_.push_back(item.Path());
      return;
    }
    ++report_.FoldersMade;
    report_.Actions.push_back({RunAction::Kind::MadeFolder, target, {}, {}, {}, {}, false});
    actionsAt_.push_back(IndexOf(item));
    Log(platform_, {Arrow(item), SourceOf(item), target, "-", "folder"});
  }

  // The line of a file's copy in the log (see RunLogLines.h).
  void LogFile(const PlanItem& item, const std::string& source, const std::string& target,
               std::string_view oldFile, std::string_view stage, const PlanSide& copy,
               const PlanSide& old) {
    Log(platform_, {Arrow(item), source, target, oldFile, stage, SizeField(copy), TimeField(copy),
                    SizeField(old), TimeField(old)});
  }

  // `cause`, unless the drive of either folder has gone (a stick pulled, a share cut off):
  // then that is the cause, of this file and of every one after it, which is not tried.
  SkipCause Troubled(SkipCause cause) {
    if (!driveGone_ && cause != SkipCause::DriveGone) {
      for (const std::string* folder : {&plan_.UpperFolder, &plan_.LowerFolder})
        if (platform_.CheckDriveVolume(*folder) != DriveVolume::Present) cause = SkipCause::DriveGone;
    }
    if (cause == SkipCause::DriveGone) driveGone_ = true;
    return cause;
  }

  // After a stop: the folders the run made that nothing was copied into go again, the deepest
  // first, so that a cancelled run leaves no empty folders behind.
  void RemoveEmptyFoldersMade() {
    for (std::size_t k = report_.Actions.size(); k-- > 0;) {
      const RunAction& action = report_.Actions[k];
      if (action.What != RunAction::Kind::MadeFolder || !platform_.RemoveFolder(action.Target))
        continue;
      Log(platform_, {"removed", action.Target, "-"});
      --report_.FoldersMade;
      report_.Actions.erase(report_.Actions.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }

  // Copies one file, or skips it; false when a stop broke off its copy.
  bool CopyOrSkip(std::size_t slot, const PlanItem& item) {
    if (driveGone_) return SkipFile(item, SkipCause::DriveGone);
    const std::string source = SourceOf(item);
    const std::string target = TargetOf(item);
    const PlanSide& planned = TargetSide(item);
    {
      // Each file is told of as it starts, so that the one in progress can be shown.
      const std::lock_guard<std::mutex> lock(tellMutex_);
      progress_.Current = item.Path();
      if (!Tell()) return false;
    }
    if (!StillAsPlanned(platform_, source, SourceSide(item)) || !SourceSide(item).Exists)
      return SkipFile(item, Troubled(SkipCause::SourceChanged));
    if (!StillAsPlanned(platform_, target, planned))
      return SkipFile(item, Troubled(SkipCause::TargetChanged));

    // The whole copy first, beside the target; a stop in the middle leaves the old file whole.
    const std::unique_ptr<PreparedCopy> copy =
        platform_.PrepareCopy(source, target, [this, slot](std::uint64_t done, std::uint64_t) {
          return Copying(slot, done);
        });
    if (!copy) {
      if (stopped_) return false;
      return SkipFile(item, Troubled(CauseOfCopyFailure(platform_)));
    }
    const std::string replaced = copy->ReplacedPath();
    // Asked to stop while this copy was made (on another thread): the old file stays.
    if (stopped_) return false;
    // Looked at once more just before the file is replaced.
    if (!StillAsPlanned(platform_, target, planned))
      return SkipFile(item, Troubled(SkipCause::TargetChanged));

    // The intent is in the log before the target is touched, so that the log always covers
    // the disk, whenever the run may be killed: the copy to be has the source's size and time.
    const PlanSide& toBe = SourceSide(item);
    const bool toTrash = options_.ToTrash && planned.Exists;
    LogFile(item, source, replaced, toTrash ? "trash" : "-", "intent", toBe, planned);
    const auto skipLogged = [&](std::string_view oldFile, SkipCause cause) {
      LogFile(item, source, replaced, oldFile, "skipped", toBe, planned);
      return SkipFile(item, cause);
    };
    std::string trashPlace;
    if (toTrash) {
      trashPlace = platform_.MoveToTrash(replaced);
      SearchRec trashed;
      if (trashPlace.empty()) {
        // Still there: it could not be moved. Gone: it went to the trash but its place there
        // is unknown; the copy takes its place (checked just before), not to be undone.
        if (platform_.GetFileDetails(replaced, trashed))
          return skipLogged("-", Troubled(SkipCause::TrashFailed));
      } else {
        LogFile(item, source, replaced, trashPlace, "intent", toBe, planned);
        if (!platform_.TrashedDetails(trashPlace, trashed) || (trashed.Attr & faDirectory) ||
            trashed.Size != planned.Size || trashed.Time != planned.Time) {
          // What went to the trash must be the file the plan showed, else it comes back.
          PutBack(trashPlace, replaced);
          return skipLogged("-", Troubled(SkipCause::TargetChanged));
        }
      }
      copy->SetCheckedTarget(CheckedTarget{});
    } else {
      copy->SetCheckedTarget(CheckedOf(planned));
    }
    if (!copy->Commit()) {
      const SkipCause cause = Troubled(CauseOfCopyFailure(platform_));
      if (!trashPlace.empty()) PutBack(trashPlace, replaced);
      return skipLogged("-", cause);
    }

    bool somethingThere = false;
    const PlanSide left = FileNow(platform_, replaced, somethingThere);
    {
      const std::lock_guard<std::mutex> lock(reportMutex_);
      report_.Actions.push_back(
          {planned.Exists ? RunAction::Kind::Replaced : RunAction::Kind::CopiedNew, replaced,
           left, trashPlace, {}, planned, false});
      actionsAt_.push_back(IndexOf(item));
      ++(ToLower(item) ? report_.ToLower : report_.ToUpper);
    }
    const std::string_view oldFile = !trashPlace.empty() ? std::string_view(trashPlace)
                                     : toTrash                ? "trash"
                                                              : "-";
    LogFile(item, source, replaced, oldFile, "done", left, planned);
    return true;
  }

  // Brings a file the run sent to the trash back to its place; where that fails it stays in
  // the trash, and the log says where.
  void PutBack(const std::string& place, const std::string& path) {
    if (!platform_.RestoreFromTrash(place, path))
      Log(platform_, {"left in the trash", path, place});
  }

  Platform& platform_;
  const PairPlan& plan_;
  const std::vector<bool>& chosen_;
  const RunOptions& options_;
  RunReport report_;
  std::mutex reportMutex_;  // report_ and the two below, written by the copy threads
  std::vector<std::size_t> actionsAt_;  // the item each action of report_ was made for
  std::vector<std::size_t> skippedAt_;  // and each skipped one
  std::mutex tellMutex_;    // the progress below, and the calls of options_.Progress
  RunProgress progress_;
  std::uint64_t bytesBefore_ = 0;         // of the files done
  std::vector<std::uint64_t> inFlight_;  // of the file in progress in each copy slot
  std::atomic<bool> stopped_{false};
  std::atomic<bool> driveGone_{false};  // a drive of the pair went away: nothing more is tried
  std::vector<std::string> foldersNotMade_;  // source-side paths, ending with a backslash
};

// Whether the file at `path` is still exactly as a run left it.
bool AsLeft(Platform& platform, const std::string& path, const PlanSide& left) {
  return left.Exists && StillAsPlanned(platform, path, left);
}

// Whether the file at `path` is the copy a run that was cut off meant to put there: the size,
// and the time within the step its file system keeps times in.
bool AsMeant(Platform& platform, const std::string& path, const PlanSide& meant) {
  bool somethingThere = false;
  const PlanSide now = FileNow(platform, path, somethingThere);
  if (!meant.Exists || !now.Exists || now.Size != meant.Size) return false;
  const FileTime apart = now.Time > meant.Time ? now.Time - meant.Time : meant.Time - now.Time;
  return apart == 0 || apart < platform.WriteTimeStep(path);
}

bool NothingAt(Platform& platform, const std::string& path) {
  SearchRec details;
  return !platform.GetFileDetails(path, details);
}

// What the undo of one action that replaced or made a file is to do.
enum class FileUndo {
  Undo,        // the run's file goes to the trash (and the old one comes back)
  OnlyBring,   // nothing is in the old file's place (a run cut off): it only comes back
  Nothing,     // the run never got to it
  LeaveAlone,  // changed since the run
  GoneFromTrash,
};

// What to do for `action`; the place of an old file in the trash that a run cut off within the
// move never logged is looked for.
FileUndo FileUndoOf(Platform& platform, RunAction& action) {
  const bool asLeft = action.Unfinished ? AsMeant(platform, action.Target, action.Left)
                                        : AsLeft(platform, action.Target, action.Left);
  if (action.What == RunAction::Kind::CopiedNew) {
    if (asLeft) return FileUndo::Undo;
    return action.Unfinished ? FileUndo::Nothing : FileUndo::LeaveAlone;
  }
  if (action.TrashPlace.empty() && action.Unfinished && action.Old.Exists &&
      NothingAt(platform, action.Target))
    action.TrashPlace = platform.FindInTrash(action.Target, action.Old.Size, action.Old.Time);
  if (action.TrashPlace.empty()) return action.Unfinished ? FileUndo::Nothing : FileUndo::LeaveAlone;
  SearchRec old;
  if (!platform.TrashedDetails(action.TrashPlace, old)) return FileUndo::GoneFromTrash;
  // The old file in the trash must be the one the run sent there.
  if ((old.Attr & faDirectory) ||
      (action.Old.Exists && (old.Size != action.Old.Size || old.Time != action.Old.Time)))
    return FileUndo::LeaveAlone;
  if (asLeft) return FileUndo::Undo;
  if (action.Unfinished && NothingAt(platform, action.Target)) return FileUndo::OnlyBring;
  return FileUndo::LeaveAlone;
}

// Whether a deletion or a move read back from the log can still be undone: the place it left
// empty is still empty, and what it left is still there (in the trash, or where it was moved).
bool DeletionOrMoveUndoable(Platform& platform, const RunAction& action) {
  if (action.What == RunAction::Kind::RemovedFolder) return NothingAt(platform, action.Target);
  SearchRec details;
  if (action.What == RunAction::Kind::Trashed)
    return !action.TrashPlace.empty() && NothingAt(platform, action.Target) &&
           platform.TrashedDetails(action.TrashPlace, details);
  return NothingAt(platform, action.From) && platform.GetFileDetails(action.Target, details) &&
         ((details.Attr & faDirectory) != 0) == !action.Left.Exists;
}

}  // namespace

RunReport RunPlan(Platform& platform, const PairPlan& plan, const std::vector<bool>& chosen,
                  const RunOptions& options) {
  // Whatever plan is handed in: a folder copied into itself would never end.
  const FolderOverlap overlap = platform.FoldersOverlap(plan.UpperFolder, plan.LowerFolder);
  if (overlap != FolderOverlap::Apart) {
    RunReport refused;
    refused.Overlap = overlap;
    return refused;
  }
  return PlanRunner(platform, plan, chosen, options).Run();
}

UndoReport UndoRun(Platform& platform, const RunReport& run) {
  UndoReport report;
  if (!run.UsedTrash) return report;
  Log(platform, {"undo"});
  const auto leaveAlone = [&](const std::string& path) {
    report.LeftAlone.push_back(path);
    Log(platform, {"left alone", path});
  };
  for (auto it = run.Actions.rbegin(); it != run.Actions.rend(); ++it) {
    RunAction action = *it;
    if (action.What == RunAction::Kind::MadeFolder) {
      if (platform.RemoveFolder(action.Target)) {
        ++report.Removed;
        Log(platform, {"removed", action.Target, "-"});
        continue;
      }
      // A folder that holds something now is left, and named; one already gone is no matter.
      if (!NothingAt(platform, action.Target)) leaveAlone(action.Target);
      continue;
    }
    if (action.What == RunAction::Kind::Trashed || action.What == RunAction::Kind::RemovedFolder) {
      UndoDeletion(platform, action, report,
                   [&platform](std::initializer_list<std::string_view> fields) {
                     Log(platform, fields);
                   });
      continue;
    }
    if (action.What == RunAction::Kind::Moved) {
      UndoMove(platform, action, report,
               [&platform](std::initializer_list<std::string_view> fields) {
                 Log(platform, fields);
               });
      continue;
    }
    switch (FileUndoOf(platform, action)) {
      case FileUndo::Nothing:
        continue;
      case FileUndo::LeaveAlone:
        leaveAlone(action.Target);
        continue;
      case FileUndo::GoneFromTrash:
        report.GoneFromTrash.push_back(action.Target);
        Log(platform, {"gone from the trash", action.Target, action.TrashPlace});
        continue;
      case FileUndo::OnlyBring:
        if (platform.RestoreFromTrash(action.TrashPlace, action.Target)) {
          ++report.Restored;
          Log(platform, {"restored", action.Target, action.TrashPlace, "-"});
        } else {
          leaveAlone(action.Target);
        }
        continue;
      case FileUndo::Undo:
        break;
    }
    if (action.What == RunAction::Kind::CopiedNew) {
      const std::string place = platform.MoveToTrash(action.Target);
      if (place.empty() && !NothingAt(platform, action.Target)) {
        leaveAlone(action.Target);
        continue;
      }
      ++report.Removed;
      Log(platform, {"removed", action.Target, place.empty() ? "-" : place});
      continue;
    }
    const std::string place = platform.MoveToTrash(action.Target);
    if (place.empty()) {
      leaveAlone(action.Target);
      continue;
    }
    if (platform.RestoreFromTrash(action.TrashPlace, action.Target)) {
      ++report.Restored;
      Log(platform, {"restored", action.Target, action.TrashPlace, place});
      continue;
    }
    // The old file cannot come back: the run's file goes back in its place.
    if (!platform.RestoreFromTrash(place, action.Target))
      Log(platform, {"left in the trash", action.Target, place});
    leaveAlone(action.Target);
  }
  Log(platform, {"end", std::to_string(report.Restored) + " restored",
                 std::to_string(report.Removed) + " removed",
                 std::to_string(report.LeftAlone.size()) + " left alone",
                 std::to_string(report.GoneFromTrash.size()) + " gone from the trash"});
  return report;
}

std::optional<RunReport> LastUndoableRunInLog(Platform& platform) {
  std::optional<RunReport> run = LastRunInLog(platform.ReadLog());
  if (!run || !run->UsedTrash) return std::nullopt;
  for (RunAction action : run->Actions) {
    if (action.What == RunAction::Kind::MadeFolder) continue;
    if (action.What == RunAction::Kind::Trashed || action.What == RunAction::Kind::RemovedFolder ||
        action.What == RunAction::Kind::Moved) {
      if (DeletionOrMoveUndoable(platform, action)) return run;
      continue;
    }
    const FileUndo undo = FileUndoOf(platform, action);
    if (undo == FileUndo::Undo || undo == FileUndo::OnlyBring) return run;
  }
  return std::nullopt;
}

std::string RunLogPath(Platform& platform) { return platform.LogLocation(); }

}  // namespace tandrel
