// SPDX-License-Identifier: GPL-3.0-or-later
// The deletions of a plan judged by the memory of the pair (`>-`, `<-`): a file goes to the
// trash only when it is, just before, exactly the file the plan showed (size, write time, and
// file id where known), and what went to the trash is checked to be that file; a folder is
// removed only once empty. Each is logged, and undone by bringing it back.
#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>

#include "core/PairPlan.h"
#include "ops/PlanRun.h"
#include "platform/Platform.h"

namespace tandrel {

using RunLogLine = std::function<void(std::initializer_list<std::string_view> fields)>;

// Carries out one deletion item of `plan`; what it did goes to `report` (the action, or the
// item skipped with its cause), and to the log.
void CarryOutDeletion(Platform& platform, const PairPlan& plan, const PlanItem& item,
                      RunReport& report, const RunLogLine& log);

// Undoes one action of a deletion (Trashed, RemovedFolder): the file back from the trash, or
// the folder made again, only where nothing has taken its place since.
void UndoDeletion(Platform& platform, const RunAction& action, UndoReport& report,
                  const RunLogLine& log);

}  // namespace tandrel
