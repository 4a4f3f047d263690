// SPDX-License-Identifier: GPL-3.0-or-later
// Which way a folder's entry details are read: the one place that decides it, for the file
// search and for anything else that reads many entries' details side by side.
//
// On a local file system with its details cached a read costs processor time and nothing else:
// side by side it gains only as many processors as there are to spare, and one thread beside
// the reading thread per spare processor does best (more only take turns, and io_uring hands
// every request to a kernel worker, which costs more than the read). Where every read waits for
// a server, another process or the disk (a network share, FUSE, a cold cache), many reads in
// flight at once gain most: on a share io_uring keeps them in flight without a thread of ours
// for each; on a local disk with a cold cache many threads do better, since even there most of
// a read is the kernel's processor time. A folder of a few entries is read one at a time: starting anything would cost more
// than it saves, and so would threads on a machine with one processor.
#pragma once

#include <sys/vfs.h>

#include "platform/posix/PosixPlatform.h"

namespace tandrel {

enum class DetailsWay { OneAtATime, Threads, Ring };

// What is known of a folder once its first entries have been read one at a time.
struct FolderFacts {
  bool waitsPerRead = false;  // the file system's kind says each read waits (network, FUSE)
  double firstEntryMicroseconds = 0;  // median time of the first entries' reads
  unsigned processors = 1;            // processors this process may run on
  bool ringAvailable = false;         // io_uring with statx can be set up
};

struct DetailsPlan {
  DetailsWay way = DetailsWay::OneAtATime;
  unsigned workers = 0;  // threads beside the reading thread, or the kernel's workers of a ring
};

// First entries whose median read takes this long wait for something other than the processor.
inline constexpr double kWaitingReadMicroseconds = 50;
// Reads in flight at once where each one waits for the disk (a cold cache) ...
inline constexpr unsigned kWaitingWorkers = 16;
// ... and where each one waits for a server or another process (network, FUSE): there a read
// costs a round trip, and only many in flight at once keep a far link busy.
inline constexpr unsigned kFarWorkers = 64;

// The way to read the rest of a folder. A way asked for by name (other than Auto) is kept,
// except io_uring where it cannot be set up; only its number of workers follows the facts.
DetailsPlan ChooseDetailsWay(SearchDetails asked, const FolderFacts& facts);

// Whether the file system of the open folder `fd` is of a kind whose every read waits for a
// server or another process.
bool WaitsPerRead(int fd);
// The same for the details of a file system.
bool WaitsPerRead(const struct statfs& fs);

// Processors this process may run on (at least 1).
unsigned UsableProcessors();

}  // namespace tandrel
