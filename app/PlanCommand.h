// SPDX-License-Identifier: GPL-3.0-or-later
// `Tandrel --plan UPPER LOWER`: the plan that would bring the two folders in step, printed as
// lines for scripts, with no window.
#pragma once

#include "app/CommandLine.h"
#include "platform/Platform.h"

namespace tandrel {

// Prints the plan on standard output (what was not compared on standard error) and answers the
// exit status: 0 when nothing differs, 1 when something does, 2 when a folder could not be read.
int PrintPlan(Platform& platform, const CommandLine& line);

}  // namespace tandrel
