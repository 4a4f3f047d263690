// SPDX-License-Identifier: GPL-3.0-or-later
// When two last-write times are the same for the marks and for the question before an
// overwrite. Most file systems keep times to the second or finer, and there the two time texts
// decide. The FAT family keeps them in 2-second steps, so a file copied onto it comes back up
// to two seconds earlier (or later, where a driver rounds up): on such a file system two times
// less than one step apart are the same.
#pragma once

#include <string_view>

#include "platform/FileTime.h"

namespace tandrel {

// The step of last-write times on the FAT family, in file-time ticks.
inline constexpr FileTime kFatTimeStep = 2 * kFileTimeTicksPerSecond;

// Compares the last writes of two files, each given as its universal time and its time text:
// 0 when they are the same, -1 when `first` was written earlier, +1 when later. With a
// `tolerance` (0: none), two real times less than that apart are the same; otherwise, and for
// any time the calendar cannot hold, the time texts decide, byte by byte (their form puts
// their bytes in the order of the times).
int CompareWriteTimes(FileTime first, std::string_view firstText, FileTime second,
                      std::string_view secondText, FileTime tolerance);

// The tolerance for a pair of files whose file systems keep times in these steps (0 for a file
// system that keeps them to the second or finer): the coarser of the two.
inline FileTime PairTolerance(FileTime firstStep, FileTime secondStep) {
  return firstStep > secondStep ? firstStep : secondStep;
}

}  // namespace tandrel
