// SPDX-License-Identifier: GPL-3.0-or-later
// How the window carries out a plan and undoes it: on a thread of its own while the window
// keeps answering but takes no input; a run that takes longer than a moment shows a progress
// window owned by the main window (files and bytes done of the whole, Cancel).
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "core/PairPlan.h"
#include "ops/PlanRun.h"
#include "platform/Platform.h"

namespace tandrel {

inline constexpr const char* kPlanRunWindowName = "PlanRunProgress";

// RunPlan, watched: Cancel in the progress window stops the run after the file in progress.
// `afterRun`, where given, is called with the report on the run's thread once the run ended
// (what goes with the run, such as recording the pair's memory), before the window goes on.
RunReport RunPlanWatched(QWidget* owner, Platform& platform, const PairPlan& plan,
                         const std::vector<bool>& chosen, bool toTrash,
                         const std::function<void(const RunReport&)>& afterRun = {});

// Work of the window's on a thread of its own, the window taking no input meanwhile; `work`
// must not throw.
void WorkWatched(QWidget* owner, const std::function<void()>& work);

// UndoPairRun on a thread of its own, the window taking no input meanwhile.
UndoReport UndoRunWatched(QWidget* owner, Platform& platform, const RunReport& run);

}  // namespace tandrel
