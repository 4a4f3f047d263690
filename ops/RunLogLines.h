// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of the log of runs: written by a run and by an undo as they go, and read back for an
// undo after the program was closed or killed. Each line is the local time, then fields
// separated by tabs (names may hold spaces):
//   run    UPPER LOWER trash|no-trash ID
//          ID the run's identity (none in the logs of older versions)
//   ARROW  SOURCE TARGET OLD STAGE [NEWSIZE NEWTIME OLDSIZE OLDTIME]
//          ARROW ">" copies to the lower folder, "<" to the upper one. OLD is where the file
//          replaced went in the trash (a host path), "trash" while that is not known yet or
//          when its place there is unknown, "-" for none. STAGE: "folder" a folder made;
//          "intent" a file about to be put in place (written before its target is touched, and
//          once more when the file replaced is in the trash); "done" once it is in place.
//          NEWSIZE NEWTIME the copy as it was left ("intent": as it is to be), OLDSIZE OLDTIME
//          the file replaced as the plan showed it; sizes in bytes, times in file-time ticks
//          (100 ns since 1601 UTC), "-" for no file.
//   ARROW- TARGET PLACE [SIZE TIME]
//          ARROW- ">-" a deletion in the lower folder, "<-" in the upper one: PLACE where the
//          file went in the trash, "trash" when its place there is unknown, "-" for a folder
//          removed; SIZE TIME the file as it was
//   ARROWS FROM TO [SIZE TIME]
//          ARROWS ">>" a move in the lower folder, "<<" in the upper one; SIZE TIME the file
//          as it was left, "-" "-" for a folder
//   end    the counts
//   undo, then removed / restored / left alone / gone from the trash / left in the trash lines,
//   then end
// Lines of other kinds are passed over when the log is read.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ops/PlanRun.h"

namespace tandrel {

// Appends one line to the log: the local time, then the fields. A log that cannot be written
// never stops the work.
void Log(Platform& platform, std::initializer_list<std::string_view> fields);

// A new identity for a run, told apart from every other run's.
std::string NewRunId();

// The two fields of a file's size and time, "-" "-" for no file.
std::string SizeField(const PlanSide& side);
std::string TimeField(const PlanSide& side);

// The last run that the log's text records, with its actions as the lines tell them (each
// action's latest line; one with only an intent is Unfinished); none when the log records no
// run, or an undo follows the last one.
std::optional<RunReport> LastRunInLog(std::string_view text);

}  // namespace tandrel
