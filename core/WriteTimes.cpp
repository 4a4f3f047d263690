// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WriteTimes.h"

#include "core/FileList.h"

namespace tandrel {

int CompareWriteTimes(FileTime first, std::string_view firstText, FileTime second,
                      std::string_view secondText, FileTime tolerance) {
  // A time before 1601 has the high bit set and the unknown text: no step makes it the same
  // as a real time.
  const bool real = !(first >> 63) && !(second >> 63) && firstText != kUnknownTimeText &&
                    secondText != kUnknownTimeText;
  if (tolerance > 0 && real) {
    const FileTime apart = first > second ? first - second : second - first;
    if (apart < tolerance) return 0;
  }
  const int c = firstText.compare(secondText);
  return (c > 0) - (c < 0);
}

}  // namespace tandrel
