// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/support/PairRequest.h"

#include <cstdio>
#include <cstdlib>

namespace tandrel {
namespace {

// The drive path (ending with a backslash) of a host folder, its links resolved; empty when no
// drive holds it.
std::string FolderOf(const PosixPlatform& platform, const char* hostPath) {
  std::string path = hostPath;
  if (char* real = ::realpath(hostPath, nullptr)) {
    path = real;
    std::free(real);
  }
  std::string drivePath = platform.DrivePath(path).value_or("");
  if (!drivePath.empty() && drivePath.back() != '\\') drivePath += '\\';
  return drivePath;
}

}  // namespace

std::optional<PlanRequest> PairRequest(PosixPlatform& platform, const char* upperHost,
                                       const char* lowerHost) {
  PlanRequest request;
  request.UpperFolder = FolderOf(platform, upperHost);
  request.LowerFolder = FolderOf(platform, lowerHost);
  if (request.UpperFolder.empty() || request.LowerFolder.empty()) {
    std::fprintf(stderr, "both folders must be on a drive\n");
    return std::nullopt;
  }
  constexpr FileTime kReference = kFileTimeTicksPerSecond * 86400 * 365 * 400;
  request.LocalOffset = platform.FileTimeToLocalFileTime(kReference) - kReference;
  return request;
}

}  // namespace tandrel
