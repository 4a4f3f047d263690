// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/PlanDeletion.h"

#include "ops/RunLogLines.h"

namespace tandrel {

namespace {

std::string LastComponent(const std::string& drivePath) {
  std::string_view path = drivePath;
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  const std::size_t cut = path.rfind('\\');
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Whether the file at `path` is exactly the one the plan showed, under the same spelling.
bool StillTheFile(Platform& platform, const std::string& path, const PlanSide& planned) {
  SearchRec now;
  if (!platform.GetFileDetails(path, now) || now.DetailsUnknown || (now.Attr & faDirectory))
    return false;
  if (now.Size != planned.Size || now.Time != planned.Time) return false;
  if (planned.Id != 0 && now.FileId != 0 && now.FileId != planned.Id) return false;
  return platform.StoredName(path) == LastComponent(path);
}

}  // namespace

void CarryOutDeletion(Platform& platform, const PairPlan& plan, const PlanItem& item,
                      RunReport& report, const RunLogLine& log) {
  const bool inLower = item.Direction == PlanDirection::UpperToLower;
  const std::string target =
      (inLower ? plan.LowerFolder : plan.UpperFolder) + (inLower ? item.LowerPath : item.UpperPath);
  const PlanSide& planned = inLower ? item.Lower : item.Upper;
  const std::string_view arrow = inLower ? ">-" : "<-";
  const auto skip = [&](SkipCause cause) { report.Skipped.push_back({item.Path(), cause}); };
  if (item.Folder) {
    // Only once empty: a folder that holds anything (a file kept, one made since) stays.
    if (!platform.RemoveFolder(target)) {
      SearchRec details;
      if (platform.GetFileDetails(target, details)) skip(SkipCause::TargetChanged);
      return;
    }
    ++report.Deleted;
    report.Actions.push_back({RunAction::Kind::RemovedFolder, target, {}, {}});
    log({arrow, target, "-"});
    return;
  }
  if (!StillTheFile(platform, target, planned)) return skip(SkipCause::TargetChanged);
  const std::string place = platform.MoveToTrash(target);
  SearchRec details;
  if (place.empty()) {
    // Still there: it could not be moved. Gone: in the trash, only not to be brought back.
    if (platform.GetFileDetails(target, details)) return skip(SkipCause::TrashFailed);
  } else if (!platform.TrashedDetails(place, details) || (details.Attr & faDirectory) ||
             details.Size != planned.Size || details.Time != planned.Time) {
    // What went to the trash must be the file the plan showed, else it comes back.
    if (!platform.RestoreFromTrash(place, target)) log({"left in the trash", target, place});
    return skip(SkipCause::TargetChanged);
  }
  ++report.Deleted;
  report.Actions.push_back({RunAction::Kind::Trashed, target, planned, place});
  log({arrow, target, place.empty() ? std::string_view("trash") : std::string_view(place),
       SizeField(planned), TimeField(planned)});
}

void UndoDeletion(Platform& platform, const RunAction& action, UndoReport& report,
                  const RunLogLine& log) {
  SearchRec details;
  if (action.What == RunAction::Kind::RemovedFolder) {
    if (platform.CreateFolder(action.Target)) {
      ++report.Restored;
      log({"made again", action.Target});
    } else if (!platform.GetFileDetails(action.Target, details) ||
               !(details.Attr & faDirectory)) {
      report.LeftAlone.push_back(action.Target);
      log({"left alone", action.Target});
    }
    return;
  }
  // Never over a file that has taken its place since.
  if (action.TrashPlace.empty() || platform.GetFileDetails(action.Target, details) ||
      !platform.RestoreFromTrash(action.TrashPlace, action.Target)) {
    report.LeftAlone.push_back(action.Target);
    log({"left alone", action.Target});
    return;
  }
  ++report.Restored;
  log({"restored", action.Target, action.TrashPlace});
}

}  // namespace tandrel
