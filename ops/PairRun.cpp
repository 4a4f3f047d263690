// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/PairRun.h"

#include "core/MemoryRecord.h"

namespace tandrel {

std::vector<bool> DefaultChoice(const PairPlan& plan) {
  std::vector<bool> chosen(plan.Items.size(), false);
  for (std::size_t k = 0; k < plan.Items.size(); ++k)
    chosen[k] = plan.Items[k].Direction != PlanDirection::Conflict && !plan.Items[k].Guarded;
  return chosen;
}

bool RecordPairMemory(Platform& platform, const PlanRequest& request, const PairPlan& plan,
                      const MemoryLookup& lookup) {
  if (!lookup.Placed() || plan.Cancelled) return true;
  std::string scope;
  if (!request.UpperEntry.empty() || !request.LowerEntry.empty())
    scope = (request.UpperEntry.empty() ? request.LowerEntry : request.UpperEntry) + '\\';
  return SavePairMemory(platform, MemoryAfterRun(platform, plan, lookup.Memory, scope,
                                                 request.LocalOffset));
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
    if (item.Direction == PlanDirection::Conflict)
      ++run.Conflicts;
    else if (item.Guarded)
      ++run.Guarded;
  }
  bool any = false;
  for (const bool chosen : run.Chosen) any = any || chosen;
  if (any) {
    RunOptions options;
    options.ToTrash = true;
    run.Report = RunPlan(platform, run.Plan, run.Chosen, options);
  }
  run.MemoryKept = RecordPairMemory(platform, request, run.Plan, lookup);
  return run;
}

}  // namespace tandrel
