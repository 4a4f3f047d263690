// SPDX-License-Identifier: GPL-3.0-or-later
// The moves of a plan judged by the memory of the pair (`>>`, `<<`): the file or folder moved on
// one side is renamed the same way on the other, within its volume, never copied and deleted;
// a file only when it is, just before, exactly the file the plan showed, and never over
// anything. Each is logged, and undone by the rename back.
#pragma once

#include "ops/PlanDeletion.h"

namespace tandrel {

// Carries out one move item of `plan`; what it did goes to `report` and the log.
void CarryOutMove(Platform& platform, const PairPlan& plan, const PlanItem& item,
                  RunReport& report, const RunLogLine& log);

// Undoes one Moved action: renamed back where nothing has taken the old place and the file is
// still as the run left it.
void UndoMove(Platform& platform, const RunAction& action, UndoReport& report,
              const RunLogLine& log);

}  // namespace tandrel
