// SPDX-License-Identifier: GPL-3.0-or-later
// Bringing a pair in step with its memory, unattended (`--run`): the plan judged by the memory,
// exactly what the preview ticks by default carried out, and the memory recorded afterwards.
#pragma once

#include <vector>

#include "core/MemoryPlan.h"
#include "core/PairPlan.h"
#include "ops/PlanRun.h"
#include "platform/Platform.h"

namespace tandrel {

// What the preview ticks by default: every item but a conflict and a guarded deletion.
std::vector<bool> DefaultChoice(const PairPlan& plan);

// Records the memory of the pair after a run of `plan` (worked out by WorkOutPlanWithMemory
// with CollectInStep, which found `lookup`) or after a plan with nothing to do; false when it
// could not be written. Nothing is recorded for a plan cut short, nor where the pair's place
// cannot be told. With the run's identity (RunReport::Id) the memory from before the run is
// kept for an undo of it.
bool RecordPairMemory(Platform& platform, const PlanRequest& request, const PairPlan& plan,
                      const MemoryLookup& lookup, const std::string& runId = {});

// Undoes the run (UndoRun) and puts back the pair's memory from before it, where the memory is
// still the one that run recorded: the same for an undo in the session of the run and one read
// back from the log.
UndoReport UndoPairRun(Platform& platform, const RunReport& run);

struct UnattendedRun {
  PairPlan Plan;
  std::vector<bool> Chosen;
  RunReport Report;
  std::size_t Conflicts = 0;  // left alone
  std::size_t Guarded = 0;    // guarded deletions left alone
  bool MemoryKept = true;     // false: the memory could not be written
};

// Works out the plan of the pair with its memory, carries out what the preview would tick by
// default (replaced and deleted files to the trash), and records the memory.
UnattendedRun RunPairUnattended(Platform& platform, PlanRequest request);

}  // namespace tandrel
