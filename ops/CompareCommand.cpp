#include "ops/CompareCommand.h"

#include <cstdio>

namespace tandrel {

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
                                            bool upperActs, const PanePair& panes) {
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

  const std::string upperPath = panes.folder1 + selected->Caption;
  const std::string lowerPath = panes.folder2 + selected->Caption;
  const bool ntFamily = platform.GetVersionPlatformId() == VER_PLATFORM_WIN32_NT;
  if (!ntFamily &&
      CompareCommandLine(ntFamily, upperPath, lowerPath, outputPath).size() > kOldFamilyCommandLimit)
    return fail(kPathTooDeepMessage);

  if (const int error = platform.RunCompare(upperPath, lowerPath, outputPath); error != 0) {
    char message[128];
    std::snprintf(message, sizeof message, kCompareStartFailedFormat, error);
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
  platform.DeleteFile(outputPath);
  output.resize(output.find('\0') == std::string::npos ? output.size() : output.find('\0'));
  return output;
}

}  // namespace tandrel
