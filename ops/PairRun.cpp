// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/PairRun.h"

#include "core/MemoryRecord.h"
#include "ops/RunLogLines.h"

namespace tandrel {

// Brings a pair in step without questions, and takes such a run back together with its memory.
// RunPairUnattended plans from the memory, runs what DefaultChoice ticks, then hands the same
// lookup and the run's id to RecordPairMemory. UndoPairRun later uses that id to put back the
// memory from before the run, so files and memory go back together.
std::vector<bool> DefaultChoice(const PairPlan& plan) {
  std::vector<bool> chosen(plan.Items.size(), false);
  for (std::size_t k = 0; k < plan.Items.size(); ++k)
    chosen[k] = plan.Items[k].Direction != PlanDirection::Conflict && !plan.Items[k].Guarded;
  return chosen;
}

bool RecordPairMemory(Platform& platform, const PlanRequest& request, const PairPlan& plan,
                      const MemoryLookup& lookup, const std::string& runId) {
  // Having nothing to record counts as success: false is kept for a failed write.
  if (!lookup.Placed() || plan.Cancelled) return true;
  std::string scope;
  // The upper entry wins where both are set: an UpperEntry of "docs" gives the scope "docs\", and
  // with both entries empty the scope stays empty.
  if (!request.UpperEntry.empty() || !request.LowerEntry.empty())
    scope = (request.UpperEntry.empty() ? request.LowerEntry : request.UpperEntry) + '\\';
  return SavePairMemoryOfRun(
      platform, MemoryAfterRun(platform, plan, lookup.Memory, scope, request.LocalOffset), lookup,
      runId);
}

UndoReport UndoPairRun(Platform& platform, const RunReport& run) {
  UndoReport report = UndoRun(platform, run);
  // UndoRun changes nothing for a run without the trash, so the memory must stay as it is too.
  if (!run.UsedTrash) return report;
  // The pair as before the run: so is its memory, or the next plan would take what the undo
  // brought back for changes made since, and carry them out again.
  report.Memory = PutBackMemoryBeforeRun(platform, run.UpperFolder, run.LowerFolder, run.Id);
  switch (report.Memory) {
    case MemoryPutBack::Restored:
      Log(platform, {"memory", "put back"});
      break;
    case MemoryPutBack::Forgotten:
      Log(platform, {"memory", "forgotten"});
      break;
    case MemoryPutBack::Newer:
      Log(platform, {"memory", "left: written again since the run"});
      break;
    case MemoryPutBack::Failed:
      Log(platform, {"memory", "could not be put back"});
      break;
    case MemoryPutBack::NoneKept:
      break;
  }
  return report;
}

UnattendedRun RunPairUnattended(Platform& platform, PlanRequest request) {
  UnattendedRun run;
  request.CollectInStep = true;
  MemoryLookup lookup;
  run.Plan = WorkOutPlanWithMemory(platform, request, lookup);
  run.Chosen = DefaultChoice(run.Plan);
  // A folder paired with itself or one inside it: nothing is read, run or remembered.
  if (run.Plan.Overlap != FolderOverlap::Apart) return run;
  for (const PlanItem& item : run.Plan.Items) {
    // Conflict is tested first, so an item that is also guarded is counted once, as a conflict.
    if (item.Direction == PlanDirection::Conflict)
      ++run.Conflicts;
    else if (item.Guarded)
      ++run.Guarded;
  }
  bool any = false;
  for (const bool chosen : run.Chosen) any = any || chosen;
  // With nothing ticked no run starts and the report keeps its empty id, but the memory is still
  // recorded below.
  if (any) {
    RunOptions options;
    // UndoRun refuses a run that did not use the trash, so this is what keeps the run undoable.
    options.ToTrash = true;
    run.Report = RunPlan(platform, run.Plan, run.Chosen, options);
  }
  run.MemoryKept = RecordPairMemory(platform, request, run.Plan, lookup, run.Report.Id);
  return run;
}

}  // namespace tandrel
