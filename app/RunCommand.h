// SPDX-License-Identifier: GPL-3.0-or-later
// `Tandrel --run UPPER LOWER`: brings the two folders in step with no window, doing exactly what
// the preview would tick by default (conflicts and guarded deletions are left), through the
// window's own run (each file checked afresh just before, replaced files to the trash, the
// log), and records the memory of the pair. For scheduled jobs.
#pragma once

#include "app/CommandLine.h"
#include "platform/Platform.h"

namespace tandrel {

// Prints what was done in the `--plan` form on standard output, what was left and a closing
// count on standard error, and answers the exit status: 0 when the pair is in step afterwards,
// 1 when something was left (a conflict, a guarded deletion, a skipped file), 2 on an error (a
// folder that could not be read, a memory that could not be written).
int RunPairCommand(Platform& platform, const CommandLine& line);

}  // namespace tandrel
