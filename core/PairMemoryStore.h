// SPDX-License-Identifier: GPL-3.0-or-later
// Finding, keeping and forgetting the memory of a pair. A pair is known by where its two
// folders lie (their volumes' identities and their paths within them), so the memory follows a
// stick to another mount point or letter, and a re-formatted stick has none.
#pragma once

#include <string>

#include "core/PairMemory.h"
#include "platform/Platform.h"

namespace tandrel {

struct MemoryLookup {
  enum class State : std::uint8_t {
    None,      // the pair has no memory (its first run), or where it lies cannot be told
    Found,
    SetAside,  // a memory that could not be read, renamed to AsideName
  };
  State What = State::None;
  PairMemory Memory;      // Found: the memory; else empty, with the pair's places set
  std::string AsideName;  // SetAside: the file's new name
  std::string FilePrint;  // Found: the fingerprint of the file it was read from
  bool Placed() const { return !Memory.UpperPlace.empty() && !Memory.LowerPlace.empty(); }
};

// The name of the memory file of a pair by its places: a digest of the two, so the same pair
// always finds the same file.
std::string MemoryFileName(const std::string& upperPlace, const std::string& lowerPlace);

// The memory of the pair of folders (drive paths). A file that is not a memory of this pair's
// is set aside ("<name>.bad-<date>-<time>") and the pair has none.
MemoryLookup LoadPairMemory(Platform& platform, const std::string& upperFolder,
                            const std::string& lowerFolder);

// Writes the memory (its places set) whole in place of the one before; false when it could
// not be written (the one before stays).
bool SavePairMemory(Platform& platform, const PairMemory& memory);

// Whether the pair of folders has a memory file (read or not).
bool HasPairMemory(Platform& platform, const std::string& upperFolder,
                   const std::string& lowerFolder);

// Removes the memory of the pair of folders (and the one kept for an undo of its last run);
// true when there is none afterwards.
bool ForgetPairMemory(Platform& platform, const std::string& upperFolder,
                      const std::string& lowerFolder);

// Writes the memory a run leaves (`after`, its places set) as SavePairMemory does, and keeps
// beside it the memory from before the run (`before`: Found, or none), tied to the run by its
// identity in the log, so that an undo of the run can put it back. Without an identity only
// the memory is written. False when the memory could not be written.
bool SavePairMemoryOfRun(Platform& platform, const PairMemory& after, const MemoryLookup& before,
                         const std::string& runId);

// What an undo did with the memory of the pair.
enum class MemoryPutBack : std::uint8_t {
  NoneKept,   // none was kept for the run (a forgotten memory, a run of an older version)
  Restored,   // the memory from before the run is the pair's again
  Forgotten,  // the pair had none before the run, and has none again
  Newer,      // the memory was written again since the run (by a later run): left as it is
  Failed,     // it could not be written or removed
};

// After an undo of the run `runId` on the pair of folders: the memory from before the run
// back, where the memory now is still the one that run wrote; never over a later one.
MemoryPutBack PutBackMemoryBeforeRun(Platform& platform, const std::string& upperFolder,
                                     const std::string& lowerFolder, const std::string& runId);

}  // namespace tandrel
