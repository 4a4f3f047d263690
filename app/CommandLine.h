// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: `Tandrel [UPPER [LOWER]]`, each folder a host path or a drive path, plus
// --help, --version and the options every Qt program takes.
#pragma once

#include <optional>
#include <string>

#include "forms/Startup.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {

struct CommandLine {
  // Set when the program is to end at once, with what it has printed: 0 after --help or
  // --version, 2 after a bad argument (one line on standard error).
  std::optional<int> exitCode;
  StartFolders folders;  // drive paths of the folders given, empty for a pane left to its stored one
};

// Reads the arguments before any window exists, so a bad one ends the program without a window
// and --version works without a display.
CommandLine ReadCommandLine(int argc, char** argv, const PosixPlatform& platform);

}  // namespace tandrel
