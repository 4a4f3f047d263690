// SPDX-License-Identifier: GPL-3.0-or-later
// How the window carries out a plan and undoes it: on a thread of its own while the window
// keeps answering but takes no input; a run that takes longer than a moment shows a progress
// window owned by the main window (files and bytes done of the whole, Cancel).
#pragma once

#include <QWidget>

#include <vector>

#include "core/PairPlan.h"
#include "ops/PlanRun.h"
#include "platform/Platform.h"

namespace tandrel {

inline constexpr const char* kPlanRunWindowName = "PlanRunProgress";

// RunPlan, watched: Cancel in the progress window stops the run after the file in progress.
RunReport RunPlanWatched(QWidget* owner, Platform& platform, const PairPlan& plan,
                         const std::vector<bool>& chosen, bool toTrash);

// UndoRun on a thread of its own, the window taking no input meanwhile.
UndoReport UndoRunWatched(QWidget* owner, Platform& platform, const RunReport& run);

}  // namespace tandrel
