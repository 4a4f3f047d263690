// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MemoryUse.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace tandrel {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Whether the mapping that holds `address` is marked for huge pages ("hg" among its VmFlags).
bool MarkedForHugePages(std::uintptr_t address) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
      inside = start <= address && address < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return false;
}

TEST(MemoryUse, HugePagesAreAskedForTheWholeHugePagesInsideTheRangeOnly) {
  const std::size_t length = 5 * kHugePage;
  void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  const auto base = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t firstWhole = (base + kHugePage) & ~(kHugePage - 1);
  if (::madvise(reinterpret_cast<void*>(firstWhole), kHugePage, MADV_NOHUGEPAGE) != 0 &&
      errno == EINVAL) {
    ::munmap(mapped, length);
    GTEST_SKIP() << "this kernel has no transparent huge pages";
  }
  // A range that starts one byte into a huge page and ends one byte short of the end of the
  // next-but-one: only the one huge page between them is whole.
  AdviseHugePages(reinterpret_cast<void*>(firstWhole - kHugePage + 1), 3 * kHugePage - 2);
  EXPECT_TRUE(MarkedForHugePages(firstWhole));
  EXPECT_TRUE(MarkedForHugePages(firstWhole + kHugePage - 1));
  EXPECT_FALSE(MarkedForHugePages(firstWhole - 1));
  EXPECT_FALSE(MarkedForHugePages(firstWhole + kHugePage));
  // Ranges that hold no whole huge page change nothing.
  AdviseHugePages(reinterpret_cast<void*>(firstWhole + kHugePage + 1), kHugePage);
  AdviseHugePages(reinterpret_cast<void*>(firstWhole + kHugePage), kHugePage - 1);
  AdviseHugePages(nullptr, 0);
  EXPECT_FALSE(MarkedForHugePages(firstWhole + kHugePage));
  ::munmap(mapped, length);
}

}  // namespace
}  // namespace tandrel
