// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RunCommand.h"

#include <cstdio>
#include <set>

#include "app/PlanCommand.h"
#include "ops/PairRun.h"

namespace tandrel {

namespace {

// Brings a pair in step without a window and reports the outcome. RunPairUnattended does the
// planning and the work; RunPairCommand turns its result into output and an exit status. Items
// carried out go to standard output, while notices, wiped sides, skips, conflicts and the closing
// count go to standard error, so a script can read the completed steps alone.
const char* SkipWords(SkipCause cause) {
  switch (cause) {
    case SkipCause::SourceChanged: return "the file copied from changed since the plan";
    case SkipCause::TargetChanged:
      return "the file to be replaced or deleted changed since the plan";
    case SkipCause::Conflict: return "no direction was picked";
    case SkipCause::NoSpace: return "too little room on the disk";
    case SkipCause::TrashFailed: return "it could not be moved to the trash";
    case SkipCause::CopyFailed: return "the copy failed";
    case SkipCause::FolderNotMade: return "its folder could not be made";
    case SkipCause::NotStarted: return "the run was stopped first";
    case SkipCause::SourceChangedWhileCopied: return "the file copied from changed while it was copied";
    case SkipCause::DriveGone: return "its drive is gone";
  }
  return "";
}

void Say(Platform& platform, const std::string& text) {
  // The text is an argument and not the format, so a '%' in a file name is printed as it is.
  std::fprintf(stderr, "Tandrel: %s\n", platform.DisplayText(text).c_str());
}

}  // namespace

int RunPairCommand(Platform& platform, const CommandLine& line) {
  const UnattendedRun run = RunPairUnattended(platform, CommandLineRequest(platform, line));
  const PairPlan& plan = run.Plan;
  if (plan.Overlap != FolderOverlap::Apart) {
    Say(platform, "the upper and the lower folder are the same folder or one lies inside the "
                  "other: a folder cannot be brought in step with itself");
    return 2;
  }
  // Skips are reported by path, so the paths are gathered first. An item is printed as done only
  // if it was chosen and its path is not among them; Chosen runs parallel to plan.Items and shares
  // its index.
  std::set<std::string> skipped;
  for (const SkippedItem& item : run.Report.Skipped) skipped.insert(item.Path);
  for (std::size_t k = 0; k < plan.Items.size(); ++k)
    if (run.Chosen[k] && !skipped.count(plan.Items[k].Path())) PrintPlanLine(platform, plan.Items[k]);
  // Sends out the finished items before the first message, which keeps the order when both streams
  // go to one place.
  std::fflush(stdout);

  SayMemoryAside(platform, plan);
  const bool trouble = PrintNotices(platform, plan);
  for (const char* side : {"upper", "lower"}) {
    // The first letter of the word picks the flag, so the words in the loop must keep different
    // first letters.
    if (!(side[0] == 'u' ? plan.UpperLooksWiped : plan.LowerLooksWiped)) continue;
    std::string text = "the ";
    text.append(side).append(
        " folder looks wiped (empty, or most of its files gone since the last run): no "
        "deletion is carried from it; delete by hand if it was meant");
    Say(platform, text);
  }
  for (const SkippedItem& item : run.Report.Skipped) {
    std::string text = item.Path;
    Say(platform, text.append(" skipped: ").append(SkipWords(item.Cause)));
  }
  for (const PlanItem& item : plan.Items) {
    std::string text = PlanLine(item);
    // A conflict is tested first, so an item that is also guarded gets one message, not two.
    if (item.Direction == PlanDirection::Conflict)
      Say(platform, text.append(" left alone: a conflict, for you to decide"));
    else if (item.Guarded)
      Say(platform, text.append(" left alone: its side looks wiped"));
  }
  if (!run.MemoryKept) Say(platform, "the memory of this pair could not be written");

  const RunReport& report = run.Report;
  std::string count;
  count.append(std::to_string(report.ToLower)).append(" copied down, ");
  count.append(std::to_string(report.ToUpper)).append(" copied up, ");
  count.append(std::to_string(report.FoldersMade)).append(" folders made, ");
  count.append(std::to_string(report.Moved)).append(" moved, ");
  count.append(std::to_string(report.Deleted)).append(" deleted, ");
  count.append(std::to_string(report.Skipped.size())).append(" skipped, ");
  count.append(std::to_string(run.Conflicts)).append(" conflicts and ");
  count.append(std::to_string(run.Guarded)).append(" guarded deletions left");
  Say(platform, count);
  // An error outranks what was left over. With three files copied and one conflict the status is
  // 1; if the memory could not be written either, it is 2.
  if (trouble || !run.MemoryKept) return 2;
  return report.Skipped.empty() && run.Conflicts == 0 && run.Guarded == 0 ? 0 : 1;
}

}  // namespace tandrel
