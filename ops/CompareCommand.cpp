// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/CompareCommand.h"

#include "core/FoldedNames.h"

#include <cstdio>

namespace tandrel {

namespace {

// Whether the output holds a line in which the compare command complains ("diff: ...").
bool HasComplaint(const std::string& output) {
  const std::string prefix = std::string(kCompareCommandName) + ": ";
  return output.compare(0, prefix.size(), prefix) == 0 ||
         output.find("\n" + prefix) != std::string::npos;
}

}  // namespace

std::string CompareCommandLine(bool ntFamily, const std::string& upperPath,
                               const std::string& lowerPath, const std::string& outputPath) {
  std::string line = ntFamily ? "cmd.exe" : "command.com";
  line += " /c fc \"";
  line += upperPath;
  line += "\" \"";
  line += lowerPath;
  line += "\" >\"";
  line += outputPath;
  line += '"';
  return line;
}

std::optional<std::string> M_P_CompareClick(Platform& platform, MessageBoxService& messages,
                                            bool upperActs, const PanePair& panes,
                                            CompareWaiter* waiter) {
  const ListItems& acting = upperActs ? panes.list1 : panes.list2;
  const TListItem* selected = acting.SelectedItem();
  if (!selected || selected->Data != ekFile) return std::nullopt;

  const std::string outputPath = platform.GetTempFileName(platform.GetTempPath(), kTempFilePrefix);
  if (outputPath.empty()) {
    messages.MessageBox(kCompareFailedMessage, MB_OK);
    return std::nullopt;
  }
  auto fail = [&](const std::string& message) -> std::optional<std::string> {
    messages.MessageBox(message, MB_OK);
    platform.DeleteFile(outputPath);
    return std::nullopt;
  };

  // Each side's path names that side's own file: the namesake may differ in case.
  const NameText& namesake =
      NamesakeName(*selected, upperActs ? panes.list2 : panes.list1,
                   PairFolding(panes.list1.Folding(), panes.list2.Folding()));
  const std::string upperPath = panes.folder1 + (upperActs ? selected->Caption : namesake);
  const std::string lowerPath = panes.folder2 + (upperActs ? namesake : selected->Caption);
  const bool ntFamily = platform.GetVersionPlatformId() == VER_PLATFORM_WIN32_NT;
  if (!ntFamily &&
      CompareCommandLine(ntFamily, upperPath, lowerPath, outputPath).size() > kOldFamilyCommandLimit)
    return fail(kPathTooDeepMessage);

  const auto command = [&](const std::function<bool()>& keepWaiting) {
    return platform.RunCompare(upperPath, lowerPath, outputPath, keepWaiting);
  };
  const CompareRun run =
      waiter ? waiter->Wait(upperPath, lowerPath, command) : command(std::function<bool()>());
  if (run.stopped) {
    platform.DeleteFile(outputPath);
    return std::nullopt;
  }
  if (run.notFiles) return fail(kCompareFailedMessage);
  if (run.startError != 0) {
    char message[128];
    std::snprintf(message, sizeof message, kCompareStartFailedFormat, run.startError);
    return fail(message);
  }

  std::string output;
  switch (platform.ReadWholeFile(outputPath, output)) {
    case ReadResult::Ok:
      break;
    case ReadResult::CannotOpen:
      return fail(kCompareFailedMessage);
    case ReadResult::NoMemory:
      return fail(kNoMemoryMessage);
  }
  // In trouble the command says why on a line of its own; trouble without a word means the
  // output could not be written whole (a full disk), and a part must not pass for the whole.
  if (run.exitStatus == kCompareTroubleStatus && !HasComplaint(output))
    return fail(kCompareFailedMessage);
  platform.DeleteFile(outputPath);
  // Whole, zero bytes and all: what follows a zero byte is as much the output as what comes
  // before it (the window draws each zero byte as a mark of its own).
  return output;
}

}  // namespace tandrel
