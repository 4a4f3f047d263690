// SPDX-License-Identifier: GPL-3.0-or-later
// How two folders lie to each other, for a layer that knows its folders only by their paths.
#include <string>

#include "platform/Platform.h"

namespace tandrel {

FolderOverlap Platform::FoldersOverlap(const std::string& first, const std::string& second) {
  // Drive paths compared byte for byte, but for the drive letter (either case), each ending
  // with a backslash so that C:\ab\ does not pass for a folder inside C:\a\.
  const auto form = [](const std::string& path) {
    std::string text = path;
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 0x20);
    if (text.empty() || text.back() != '\\') text += '\\';
    return text;
  };
  const std::string a = form(first);
  const std::string b = form(second);
  // A folder that cannot be found lies apart from everything, as on the real layer.
  if (!FindFirst(a + "*.*", faAnyFile) || !FindFirst(b + "*.*", faAnyFile))
    return FolderOverlap::Apart;
  if (a == b) return FolderOverlap::Same;
  if (a.size() > b.size() && a.compare(0, b.size(), b) == 0) return FolderOverlap::FirstInside;
  if (b.size() > a.size() && b.compare(0, a.size(), a) == 0) return FolderOverlap::SecondInside;
  return FolderOverlap::Apart;
}

}  // namespace tandrel
