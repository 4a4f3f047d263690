// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FolderStep.h"

namespace tandrel {

std::uint64_t TimeTextKey(FileTime utc, FileTime localOffset) {
  constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  if (utc >> 63) return kUnknown;
  const FileTime local = utc + localOffset;  // modulo 2^64, as the time texts add it
  if (local >> 63) return kUnknown;
  return local / kFileTimeTicksPerSecond;
}

bool WouldMarkSame(FileTime upper, FileTime lower, FileTime localOffset, FileTime tolerance) {
  constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  const std::uint64_t upperKey = TimeTextKey(upper, localOffset);
  const std::uint64_t lowerKey = TimeTextKey(lower, localOffset);
  // A time the calendar cannot hold is never made the same as a real one by a step.
  if (tolerance > 0 && upperKey != kUnknown && lowerKey != kUnknown &&
      (upper > lower ? upper - lower : lower - upper) < tolerance)
    return true;
  return upperKey == lowerKey;
}

}  // namespace tandrel
