// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: `Tandrel [UPPER [LOWER]]`, each folder a host path or a drive path, plus
// --help, --version, --plan UPPER LOWER (with --null), the exclusion's --exclude PATTERN and --exclude-git,
// and the options every Qt program takes.
#pragma once

#include <optional>
#include <string>

#include "core/ExcludePatterns.h"
#include "forms/Startup.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {

struct CommandLine {
  // Set when the program is to end at once, with what it has printed: 0 after --help or
  // --version, 2 after a bad argument (one line on standard error).
  std::optional<int> exitCode;
  StartFolders folders;  // drive paths of the folders given, empty for a pane left to its stored one
  // What --exclude (each pattern, in order) and --exclude-git add to the stored exclusion for
  // the plan of a pair; AddedTo joins them.
  ExcludeSettings exclude;
  // --plan: print the plan that would bring the two folders in step, with no window.
  bool plan = false;
  // --null (-0) with --plan: each entry's action and path ended by a NUL byte, the path's bytes
  // as the file system holds them, in place of escaped lines.
  bool null = false;
};

// The stored exclusion with what the command line adds: its patterns after the stored ones (so
// a `!` given here takes back what a stored one leaves out), and Git when either asks.
ExcludeSettings AddedTo(const ExcludeSettings& stored, const ExcludeSettings& given);

// Reads the arguments before any window exists, so a bad one ends the program without a window
// and --version works without a display.
CommandLine ReadCommandLine(int argc, char** argv, const PosixPlatform& platform);

}  // namespace tandrel
