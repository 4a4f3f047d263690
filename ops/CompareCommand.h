// SPDX-License-Identifier: GPL-3.0-or-later
// Comparing the selected file with its namesake in the other pane's folder: the system's
// compare command writes into a temporary file, which is read back whole and deleted.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ops/CopyCommand.h"

namespace tandrel {

inline constexpr const char* kPathTooDeepMessage = "ディレクトリの階層が深すぎます．";
inline constexpr const char* kCompareFailedMessage = "比較に失敗しました．";
inline constexpr const char* kCompareStartFailedFormat = "比較に失敗しました． code=%d";
inline constexpr const char* kNoMemoryMessage = "メモリを確保できません．";
inline constexpr const char* kTempFilePrefix = "Tdl";
// The compare command's name, which begins each of its complaints, and its exit status for
// trouble (a file it could not read, output it could not write).
inline constexpr const char* kCompareCommandName = "diff";
inline constexpr int kCompareTroubleStatus = 2;
// The older system family runs commands of at most this many bytes.
inline constexpr std::size_t kOldFamilyCommandLimit = 136;

// The command line as the system's interpreter would receive it; only its length matters to
// the older family, the files themselves are always passed as separate arguments.
std::string CompareCommandLine(bool ntFamily, const std::string& upperPath,
                               const std::string& lowerPath, const std::string& outputPath);

// The compare command of two files, run to its end: `keepWaiting` is asked about every 20 ms
// while the command compares (false ends it).
using CompareCommandRun = std::function<CompareRun(const std::function<bool()>& keepWaiting)>;

// How the window waits for the compare command.
class CompareWaiter {
 public:
  virtual ~CompareWaiter() = default;
  // Runs `command`, which compares these two files (drive paths), and returns its result.
  virtual CompareRun Wait(const std::string& upperPath, const std::string& lowerPath,
                          const CompareCommandRun& command) = 0;
};

// Compares the acting list's selected file, the upper pane's file always first. Returns the
// whole output to show (zero bytes included), or nothing when a message was shown instead or
// the command was ended through `waiter` (then nothing is shown). No temporary file remains
// either way.
std::optional<std::string> M_P_CompareClick(Platform& platform, MessageBoxService& messages,
                                            bool upperActs, const PanePair& panes,
                                            CompareWaiter* waiter = nullptr);

}  // namespace tandrel
