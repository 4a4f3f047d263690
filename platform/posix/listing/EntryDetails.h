// SPDX-License-Identifier: GPL-3.0-or-later
// The details (kind, permission bits, size, last write) of a folder's entries, read for a batch
// of names at a time: one at a time on the searching thread, through io_uring, or by a small
// pool of threads. Every way gives each entry the same outcome as reading it alone.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tandrel {

enum class DetailsOutcome : std::uint8_t {
  Pending,  // not read yet
  Found,    // read, from the entry or (for a link that leads nowhere) from the link itself
  Gone,     // removed since its name was read
  Unknown,  // there, but its details cannot be read
  Skipped,  // a plain file, as the folder says, whose details were not asked for
};

// One entry of a batch. Both reads of an entry can be made to fail on purpose (for tests).
struct EntrySlot {
  std::uint32_t name = 0;  // offset of the NUL-terminated host name in the batch's names
  unsigned char type = 0;  // d_type of the folder's record
  DetailsOutcome outcome = DetailsOutcome::Pending;
  int failFollow = 0;    // error number that the read through a link gives instead (0: none)
  int failNoFollow = 0;  // the same for the read of the link itself
  std::uint32_t mode = 0;
  std::uint32_t uid = 0;
  std::int64_t size = 0;
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  std::uint32_t links = 1;  // names of the file, in this folder and others
  std::uint64_t inode = 0;
};

struct EntryBatch {
  std::string names;
  std::vector<EntrySlot> slots;
  void Clear() {
    names.clear();
    slots.clear();
  }
  const char* NameOf(const EntrySlot& slot) const { return names.data() + slot.name; }
};

// Reads the details of one entry now: through a link first, then the link itself.
void ReadDetailsNow(int dirFd, const char* name, EntrySlot& slot);

// Sets the outcome of a slot from the error number of its last read (0: `sx` holds it).
void SettleDetails(EntrySlot& slot, int error, const struct statx& sx);

// What the system is asked for: the kind, permission bits, owner, size and last write.
unsigned DetailsMask();

// Reads the details of a batch's entries side by side. Start hands the batch over; Finish
// returns once every slot has its outcome. The batch stays untouched by the caller between
// the two. One batch at a time per reader.
class DetailsReader {
 public:
  virtual ~DetailsReader() = default;
  virtual void Start(int dirFd, EntryBatch& batch) = 0;
  virtual void Finish(int dirFd, EntryBatch& batch) = 0;
};

// io_uring; nullptr when the kernel does not allow it (or has no batched statx).
// `failSetup` makes the set-up fail as such a kernel would (for tests).
std::unique_ptr<DetailsReader> MakeRingReader(unsigned depth, unsigned workers, bool failSetup);

// A pool of threads shared by every search of the process; `workers` threads at most work on
// one batch beside the searching thread. Never nullptr: without threads the searching thread
// reads every entry itself. `failStart` keeps the threads from starting (for tests).
std::unique_ptr<DetailsReader> MakeThreadReader(unsigned workers, bool failStart);

// Whether io_uring with batched statx is usable here (asked once for the process).
bool RingAvailable();

}  // namespace tandrel
