#include "core/FolderStep.h"

namespace tandrel {

std::uint64_t TimeTextKey(FileTime utc, FileTime localOffset) {
  constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  if (utc >> 63) return kUnknown;
  const FileTime local = utc + localOffset;  // modulo 2^64, as the time texts add it
  if (local >> 63) return kUnknown;
  return local / kFileTimeTicksPerSecond;
}

bool WouldMarkSame(FileTime upper, FileTime lower, FileTime localOffset) {
  return TimeTextKey(upper, localOffset) == TimeTextKey(lower, localOffset);
}

}  // namespace tandrel
