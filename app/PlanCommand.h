// SPDX-License-Identifier: GPL-3.0-or-later
// `Tandrel --plan UPPER LOWER`: the plan that would bring the two folders in step, printed as
// lines for scripts, with no window.
#pragma once

#include "app/CommandLine.h"
#include "core/PairPlan.h"
#include "platform/Platform.h"

namespace tandrel {

// Prints the plan on standard output (what was not compared on standard error) and answers the
// exit status: 0 when nothing differs, 1 when something does, 2 when a folder could not be read.
int PrintPlan(Platform& platform, const CommandLine& line);

// The plan request of the command line's two folders and exclusion.
PlanRequest CommandLineRequest(Platform& platform, const CommandLine& line);
// Prints one item's entry on standard output: a line, its paths escaped, or with `null` its
// fields ended by NUL bytes.
void PrintPlanLine(Platform& platform, const PlanItem& item, bool null = false);
// Prints what was not compared on standard error; true when a folder could not be read.
bool PrintNotices(Platform& platform, const PairPlan& plan);
// Says on standard error that the pair's memory was set aside, where it was.
void SayMemoryAside(Platform& platform, const PairPlan& plan);

}  // namespace tandrel
