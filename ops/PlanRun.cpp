// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/PlanRun.h"

#include <ctime>
#include <string_view>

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

CheckedTarget CheckedOf(const PlanSide& side) { return CheckedTarget{side.Exists, side.Size, side.Time}; }

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  return text;
}

// One line of the log: the time, then the fields separated by tabs (names may hold spaces).
void Log(Platform& platform, std::initializer_list<std::string_view> fields) {
  std::string line = LocalTimeText();
  for (const std::string_view field : fields) {
    line += '\t';
    line += field;
  }
  line += '\n';
  (void)platform.AppendToLog(line);  // a log that cannot be written never stops the work
}

SkipCause CauseOfCopyFailure(Platform& platform) {
  switch (platform.LastCopyFailure().cause) {
    case CopyFailureCause::NoSpace: return SkipCause::NoSpace;
    case CopyFailureCause::TargetChanged: return SkipCause::TargetChanged;
    default: return SkipCause::CopyFailed;
  }
}

class PlanRunner {
 public:
  PlanRunner(Platform& platform, const PairPlan& plan, const std::vector<bool>& chosen,
             const RunOptions& options)
      : platform_(platform), plan_(plan), chosen_(chosen), options_(options) {
    report_.UsedTrash = options.ToTrash;
  }

  RunReport Run() {
    CountWork();
    Log(platform_, {"run", plan_.UpperFolder, plan_.LowerFolder, options_.ToTrash ? "trash" : "no-trash"});
    for (std::size_t i = 0; i < plan_.Items.size(); ++i) {
      if (!Chosen(chosen_, i)) continue;
      if (stopped_) {  // asked to stop with items left
        report_.Cancelled = true;
        break;
      }
      const PlanItem& item = plan_.Items[i];
      if (item.Direction == PlanDirection::Conflict) {
        Skip(item, SkipCause::Conflict);
        continue;
      }
      if (InFolderNotMade(item)) {
        Skip(item, SkipCause::FolderNotMade);
        if (!item.Folder) FileDone(item);
        continue;
      }
      if (item.Folder) {
        MakeFolder(item);
      } else {
        if (CopyFile(item)) FileDone(item);
        if (report_.Cancelled) break;
      }
    }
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
      if (!Chosen(chosen_, i) || item.Folder || item.Direction == PlanDirection::Conflict) continue;
      ++progress_.FilesTotal;
      progress_.BytesTotal += static_cast<std::uint64_t>(SourceSide(item).Size);
    }
  }

  bool ToLower(const PlanItem& item) const { return item.Direction == PlanDirection::UpperToLower; }
  const PlanSide& SourceSide(const PlanItem& item) const { return ToLower(item) ? item.Upper : item.Lower; }
  const PlanSide& TargetSide(const PlanItem& item) const { return ToLower(item) ? item.Lower : item.Upper; }
  std::string SourceOf(const PlanItem& item) const {
    return (ToLower(item) ? plan_.UpperFolder : plan_.LowerFolder) + item.Path();
  }
  std::string TargetOf(const PlanItem& item) const {
    return (ToLower(item) ? plan_.LowerFolder : plan_.UpperFolder) + TargetPathOf(item);
  }
  std::string_view Arrow(const PlanItem& item) const { return ToLower(item) ? ">" : "<"; }

  void Skip(const PlanItem& item, SkipCause cause) { report_.Skipped.push_back({item.Path(), cause}); }
  // Skips a file; true, as the run goes on after it.
  bool SkipFile(const PlanItem& item, SkipCause cause) {
    Skip(item, cause);
    return true;
  }

  bool InFolderNotMade(const PlanItem& item) const {
    for (const std::string& folder : foldersNotMade_)
      if (item.Path().compare(0, folder.size(), folder) == 0) return true;
    return false;
  }

  // Tells how far the run has come; false once the caller wants it to stop.
  bool Tell(const RunProgress& progress) {
    if (options_.Progress && !options_.Progress(progress)) stopped_ = true;
    return !stopped_;
  }

  void FileDone(const PlanItem& item) {
    ++progress_.FilesDone;
    bytesBefore_ += static_cast<std::uint64_t>(SourceSide(item).Size);
    progress_.BytesDone = bytesBefore_;
    Tell(progress_);
  }

  void MakeFolder(const PlanItem& item) {
    const std::string target = TargetOf(item);
    if (!platform_.CreateFolder(target)) {
      SearchRec details;
      if (platform_.GetFileDetails(target, details) && (details.Attr & faDirectory)) return;
      Skip(item, SkipCause::FolderNotMade);
      foldersNotMade_.push_back(item.Path());
      return;
    }
    ++report_.FoldersMade;
    report_.Actions.push_back({RunAction::Kind::MadeFolder, target, {}, {}});
    Log(platform_, {Arrow(item), SourceOf(item), target, "-"});
  }

  // Copies one file, or skips it; false when a stop broke off its copy.
  bool CopyFile(const PlanItem& item) {
    const bool done = CopyOrSkip(item);
    if (!done) report_.Cancelled = true;
    return done;
  }

  bool CopyOrSkip(const PlanItem& item) {
    const std::string source = SourceOf(item);
    const std::string target = TargetOf(item);
    const PlanSide& planned = TargetSide(item);
    if (!StillAsPlanned(platform_, source, SourceSide(item)) || !SourceSide(item).Exists)
      return SkipFile(item, SkipCause::SourceChanged);
    if (!StillAsPlanned(platform_, target, planned))
      return SkipFile(item, SkipCause::TargetChanged);

    // The whole copy first, beside the target; a stop in the middle leaves the old file whole.
    const std::unique_ptr<PreparedCopy> copy =
        platform_.PrepareCopy(source, target, [this](std::uint64_t done, std::uint64_t) {
          RunProgress now = progress_;
          now.BytesDone = bytesBefore_ + done;
          return Tell(now);
        });
    if (!copy) {
      if (stopped_) return false;
      return SkipFile(item, CauseOfCopyFailure(platform_));
    }
    const std::string replaced = copy->ReplacedPath();
    // Looked at once more just before the file is replaced.
    if (!StillAsPlanned(platform_, target, planned))
      return SkipFile(item, SkipCause::TargetChanged);

    std::string trashPlace;
    if (options_.ToTrash && planned.Exists) {
      trashPlace = platform_.MoveToTrash(replaced);
      if (trashPlace.empty()) return SkipFile(item, SkipCause::TrashFailed);
      // What went to the trash must be the file the plan showed, else it comes back.
      SearchRec trashed;
      if (!platform_.TrashedDetails(trashPlace, trashed) || (trashed.Attr & faDirectory) ||
          trashed.Size != planned.Size || trashed.Time != planned.Time) {
        PutBack(trashPlace, replaced);
        return SkipFile(item, SkipCause::TargetChanged);
      }
      copy->SetCheckedTarget(CheckedTarget{});
    } else {
      copy->SetCheckedTarget(CheckedOf(planned));
    }
    if (!copy->Commit()) {
      const SkipCause cause = CauseOfCopyFailure(platform_);
      if (!trashPlace.empty()) PutBack(trashPlace, replaced);
      return SkipFile(item, cause);
    }

    bool somethingThere = false;
    const PlanSide left = FileNow(platform_, replaced, somethingThere);
    report_.Actions.push_back({planned.Exists ? RunAction::Kind::Replaced : RunAction::Kind::CopiedNew,
                               replaced, left, trashPlace});
    ++(ToLower(item) ? report_.ToLower : report_.ToUpper);
    Log(platform_, {Arrow(item), source, replaced, trashPlace.empty() ? "-" : trashPlace});
    return true;
  }

  // Brings a file the run sent to the trash back to its place; where that fails it stays in
  // the trash, and the log says where.
  void PutBack(const std::string& place, const std::string& path) {
    if (!platform_.RestoreFromTrash(place, path)) Log(platform_, {"left in the trash", path, place});
  }

  Platform& platform_;
  const PairPlan& plan_;
  const std::vector<bool>& chosen_;
  const RunOptions& options_;
  RunReport report_;
  RunProgress progress_;
  std::uint64_t bytesBefore_ = 0;
  bool stopped_ = false;
  std::vector<std::string> foldersNotMade_;  // source-side paths, ending with a backslash
};

// Whether the file at `path` is still exactly as a run left it.
bool AsLeft(Platform& platform, const std::string& path, const PlanSide& left) {
  return left.Exists && StillAsPlanned(platform, path, left);
}

}  // namespace

RunReport RunPlan(Platform& platform, const PairPlan& plan, const std::vector<bool>& chosen,
                  const RunOptions& options) {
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
    const RunAction& action = *it;
    switch (action.What) {
      case RunAction::Kind::MadeFolder: {
        if (platform.RemoveFolder(action.Target)) {
          ++report.Removed;
          Log(platform, {"removed", action.Target, "-"});
          break;
        }
        SearchRec details;
        // A folder that holds something now is left, and named; one already gone is no matter.
        if (platform.GetFileDetails(action.Target, details)) leaveAlone(action.Target);
        break;
      }
      case RunAction::Kind::CopiedNew: {
        if (!AsLeft(platform, action.Target, action.Left)) {
          leaveAlone(action.Target);
          break;
        }
        const std::string place = platform.MoveToTrash(action.Target);
        SearchRec details;
        if (place.empty() && platform.GetFileDetails(action.Target, details)) {
          leaveAlone(action.Target);
          break;
        }
        ++report.Removed;
        Log(platform, {"removed", action.Target, place.empty() ? "-" : place});
        break;
      }
      case RunAction::Kind::Replaced: {
        SearchRec old;
        if (action.TrashPlace.empty() || !platform.TrashedDetails(action.TrashPlace, old) ||
            !AsLeft(platform, action.Target, action.Left)) {
          leaveAlone(action.Target);
          break;
        }
        const std::string place = platform.MoveToTrash(action.Target);
        if (place.empty()) {
          leaveAlone(action.Target);
          break;
        }
        if (platform.RestoreFromTrash(action.TrashPlace, action.Target)) {
          ++report.Restored;
          Log(platform, {"restored", action.Target, action.TrashPlace, place});
          break;
        }
        // The old file cannot come back: the run's file goes back in its place.
        if (!platform.RestoreFromTrash(place, action.Target))
          Log(platform, {"left in the trash", action.Target, place});
        leaveAlone(action.Target);
        break;
      }
    }
  }
  Log(platform, {"end", std::to_string(report.Restored) + " restored",
                 std::to_string(report.Removed) + " removed",
                 std::to_string(report.LeftAlone.size()) + " left alone"});
  return report;
}

std::string RunLogPath(Platform& platform) { return platform.LogLocation(); }

}  // namespace tandrel
