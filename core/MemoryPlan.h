// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of a pair judged by the memory of its last run. Each side of a path is unchanged
// (size and write time as remembered, and the same file id where the file system keeps ids),
// changed, new or gone; a file changed on one side only goes to the other even where that one
// is newer, a file gone from one side and unchanged on the other goes to the trash, and what
// changed on both sides, or went from one and changed on the other, is a conflict. Where a side
// looks wiped (its folder empty, or more than half of the files remembered on it gone), the
// deletions it would cause are guarded: never carried out unasked. Without a memory the plan
// is the rules of marks alone.
#pragma once

#include <atomic>
#include <functional>

#include "core/PairMemory.h"
#include "core/PairMemoryStore.h"
#include "core/PairPlan.h"

namespace tandrel {

struct MemoryJudging {
  bool UpperIds = false;  // the upper folder's file system keeps file ids
  bool LowerIds = false;
  FileTime UpperStep = 0;  // the step its times are kept in (FAT: 2 seconds)
  FileTime LowerStep = 0;
  bool UpperEmpty = false;  // the upper folder holds nothing at all
  bool LowerEmpty = false;
  // The part of the pair the plan covers (PlanRequest::UpperEntry, ending with a backslash);
  // empty for the whole pair.
  std::string Scope;
};

// Turns the items of a plan of marks into the plan of the memory, and sets the plan's guard.
void JudgeByMemory(PairPlan& plan, const PairMemory& memory, const MemoryJudging& how);

// Works out the plan of a pair with its memory: the memory is looked up (one that cannot be
// read is set aside, and the plan says so), the plan worked out, and judged by the memory
// where there is one. `lookup` receives what was found (for the record after the run).
PairPlan WorkOutPlanWithMemory(Platform& platform, const PlanRequest& request,
                               MemoryLookup& lookup,
                               const std::function<void(const std::vector<PlanItem>&)>& found = {},
                               const std::atomic<bool>* stop = nullptr);

}  // namespace tandrel
