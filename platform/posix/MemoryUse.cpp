// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/MemoryUse.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

namespace tandrel {

namespace {

constexpr int kLargestHeapBlock = 32 << 20;  // the most glibc takes for this setting
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

}  // namespace

void KeepLargeBlocksInHeap() { (void)::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock); }

void GiveBackFreeMemory() { (void)::malloc_trim(0); }

void AdviseHugePages(const void* data, std::size_t bytes) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (begin + bytes) & ~(kHugePage - 1);
  if (bytes < kHugePage || end <= first) return;
  // Only advice: where it is not taken the pages are made one by one, as before.
  (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace tandrel
