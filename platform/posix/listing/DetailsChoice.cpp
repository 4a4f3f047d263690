// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/listing/DetailsChoice.h"

#include <sched.h>
#include <sys/vfs.h>

#include <algorithm>
#include <thread>

namespace tandrel {

namespace {

// More threads beside the reading thread than this gain nothing even on a large machine: the
// reading thread hands the entries out one by one.
constexpr unsigned kMostLocalWorkers = 7;

}  // namespace

DetailsPlan ChooseDetailsWay(SearchDetails asked, const FolderFacts& facts) {
  const bool waits =
      facts.waitsPerRead || facts.firstEntryMicroseconds >= kWaitingReadMicroseconds;
  const unsigned spare = std::min(facts.processors > 1 ? facts.processors - 1 : 0u,
                                  kMostLocalWorkers);
  const unsigned workers = facts.waitsPerRead ? kFarWorkers
                           : waits            ? kWaitingWorkers
                                              : std::max(spare, 1u);
  const DetailsPlan threads{DetailsWay::Threads, workers};
  const DetailsPlan ring{DetailsWay::Ring, workers};
  switch (asked) {
    case SearchDetails::OneAtATime: return {DetailsWay::OneAtATime, 0};
    case SearchDetails::Threads: return threads;
    case SearchDetails::Ring: return facts.ringAvailable ? ring : threads;
    case SearchDetails::Auto: break;
  }
  // A network share or FUSE answers each request on its own: io_uring keeps them all in
  // flight. A local disk whose first reads waited (a cold cache) still spends most of the read
  // in the kernel's processor time, which the threads share out at less cost.
  if (facts.waitsPerRead && facts.ringAvailable) return ring;
  if (waits) return threads;
  if (spare == 0) return {DetailsWay::OneAtATime, 0};
  return threads;
}

bool WaitsPerRead(int fd) {
  struct statfs fs;
  return ::fstatfs(fd, &fs) == 0 && WaitsPerRead(fs);
}

bool WaitsPerRead(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x65735546UL:  // FUSE
    case 0x6969UL:      // NFS
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x517BUL:      // SMB
    case 0x01021997UL:  // 9P
    case 0x564CUL:      // NCP
    case 0x73757245UL:  // Coda
    case 0x5346414FUL:  // AFS
    case 0x6B414653UL:  // kAFS
    case 0x00C36400UL:  // Ceph
      return true;
    default:
      return false;
  }
}

unsigned UsableProcessors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace tandrel
