// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/PlanMove.h"

#include "ops/RunLogLines.h"

namespace tandrel {

namespace {

// Whether the entry at `path` is the one the plan showed: a folder, or the file of that size,
// write time and id (where known).
bool StillThere(Platform& platform, const std::string& path, bool folder, const PlanSide& planned) {
  SearchRec now;
  if (!platform.GetFileDetails(path, now) || now.DetailsUnknown) return false;
  // A folder only has to be a folder still: its size, time and id are not compared.
  if (folder) return (now.Attr & faDirectory) != 0;
  if (now.Attr & faDirectory) return false;
  // An id of 0 on either side means unknown and passes; two known ids must match, which tells
  // apart files of equal size and time.
  return now.Size == planned.Size && now.Time == planned.Time &&
         (planned.Id == 0 || now.FileId == 0 || now.FileId == planned.Id);
}

}  // namespace

void CarryOutMove(Platform& platform, const PairPlan& plan, const PlanItem& item,
                  RunReport& report, const RunLogLine& log) {
  const bool inLower = item.Direction == PlanDirection::UpperToLower;
  // Both paths lie under the target side's folder: for UpperToLower, From "a\x" and LowerPath
  // "b\x" rename a\x to b\x inside the lower folder.
  const std::string& top = inLower ? plan.LowerFolder : plan.UpperFolder;
  const std::string from = top + item.From;
  const std::string to = top + (inLower ? item.LowerPath : item.UpperPath);
  const PlanSide& planned = inLower ? item.Lower : item.Upper;
  // The check comes first, so an entry that no longer matches is never renamed; a refused rename
  // is reported with the same cause.
  if (!StillThere(platform, from, item.Folder, planned) || !platform.RenameEntry(from, to)) {
    report.Skipped.push_back({item.Path(), SkipCause::TargetChanged});
    return;
  }
  ++report.Moved;
  bool folder = item.Folder;
  SearchRec left;
  PlanSide leftSide;
  // Read after the rename, as the undo compares with what the run left. For a folder leftSide
  // keeps Exists false, which is how UndoMove knows it.
  if (!folder && platform.GetFileDetails(to, left))
    leftSide = PlanSide{true, left.Size, left.Time, left.FileId};
  RunAction action{RunAction::Kind::Moved, to, leftSide, {}};
  // The undo needs the full old path, since it gets the action without the plan.
  action.From = from;
  report.Actions.push_back(std::move(action));
  log({inLower ? ">>" : "<<", from, to, SizeField(leftSide), TimeField(leftSide)});
}

void UndoMove(Platform& platform, const RunAction& action, UndoReport& report,
              const RunLogLine& log) {
  SearchRec now;
  const bool folder = !action.Left.Exists;
  // A file changed since the run fails on size or time and stays where it is; a folder passes
  // whatever it holds now.
  const bool asLeft = platform.GetFileDetails(action.Target, now) && !now.DetailsUnknown &&
                      (folder ? (now.Attr & faDirectory) != 0
                              : !(now.Attr & faDirectory) && now.Size == action.Left.Size &&
                                    now.Time == action.Left.Time);
  // The rename back is tried only on an entry that passed; either failure lists the new path as
  // left alone.
  if (!asLeft || !platform.RenameEntry(action.Target, action.From)) {
    report.LeftAlone.push_back(action.Target);
    log({"left alone", action.Target});
    return;
  }
  ++report.Restored;
  log({"moved back", action.Target, action.From});
}

}  // namespace tandrel
