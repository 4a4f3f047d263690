// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PairMemoryStore.h"

#include <cstdio>
#include <string_view>

namespace tandrel {

namespace {

// FNV-1a, 64 bits: a stable digest, not a secret one.
std::uint64_t Digest(std::string_view text, std::uint64_t hash = 14695981039346656037ull) {
  for (const char c : text) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The places of the pair of folders, false where either cannot be told.
bool PlacesOf(Platform& platform, const std::string& upperFolder, const std::string& lowerFolder,
              std::string& upperPlace, std::string& lowerPlace) {
  upperPlace = platform.PlaceOfFolder(upperFolder);
  lowerPlace = platform.PlaceOfFolder(lowerFolder);
  return !upperPlace.empty() && !lowerPlace.empty();
}

// The file beside a pair's memory that keeps the memory from before its last run.
std::string BeforeRunFileName(const std::string& memoryFileName) {
  return memoryFileName + ".before";
}

// What tells a memory written by a run from any other: its length and digest.
std::string Fingerprint(std::string_view bytes) {
  char text[48];
  std::snprintf(text, sizeof text, "%zu %016llx", bytes.size(),
                static_cast<unsigned long long>(Digest(bytes)));
  return text;
}

// The file kept beside the memory for an undo of a run: a first line naming it, the run's
// identity, the fingerprint of the memory the run wrote, then "none" (no memory before the
// run) or "memory" and the memory file from before the run as it was.
constexpr std::string_view kBeforeFirstLine = "Tandrel pair memory before a run 1";

struct BeforeRun {
  std::string RunId;
  std::string After;  // the fingerprint
  bool HadMemory = false;
  std::string_view Memory;  // the memory file's bytes, in the file read
};

// Cuts the next line (without its end) off `text`; false where no line ends.
bool NextLine(std::string_view& text, std::string_view& line) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

bool ReadBeforeRun(std::string_view text, BeforeRun& kept) {
  std::string_view first, id, after, kind;
  if (!NextLine(text, first) || first != kBeforeFirstLine || !NextLine(text, id) ||
      !NextLine(text, after) || !NextLine(text, kind))
    return false;
  kept.RunId = std::string(id);
  kept.After = std::string(after);
  kept.HadMemory = kind == "memory";
  kept.Memory = text;
  return kind == "memory" || (kind == "none" && text.empty());
}

}  // namespace

std::string MemoryFileName(const std::string& upperPlace, const std::string& lowerPlace) {
  std::uint64_t hash = Digest(upperPlace);
  hash = Digest(std::string_view("\0", 1), hash);
  hash = Digest(lowerPlace, hash);
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.pair", static_cast<unsigned long long>(hash));
  return name;
}

MemoryLookup LoadPairMemory(Platform& platform, const std::string& upperFolder,
                            const std::string& lowerFolder) {
  MemoryLookup lookup;
  const std::string upperPlace = platform.PlaceOfFolder(upperFolder);
  const std::string lowerPlace = platform.PlaceOfFolder(lowerFolder);
  if (upperPlace.empty() || lowerPlace.empty()) return lookup;
  lookup.Memory.UpperPlace = upperPlace;
  lookup.Memory.LowerPlace = lowerPlace;
  const std::string name = MemoryFileName(upperPlace, lowerPlace);
  std::string bytes;
  if (platform.ReadPairMemoryFile(name, bytes) != ReadResult::Ok) return lookup;
  PairMemory memory;
  if (DecodeMemory(bytes, memory) && memory.UpperPlace == upperPlace &&
      memory.LowerPlace == lowerPlace) {
    lookup.What = MemoryLookup::State::Found;
    lookup.Memory = std::move(memory);
    lookup.FilePrint = Fingerprint(bytes);
    return lookup;
  }
  lookup.What = MemoryLookup::State::SetAside;
  lookup.AsideName = platform.SetPairMemoryFileAside(name);
  return lookup;
}

bool SavePairMemory(Platform& platform, const PairMemory& memory) {
  if (memory.UpperPlace.empty() || memory.LowerPlace.empty()) return false;
  const std::string bytes = EncodeMemory(memory);
  return !bytes.empty() &&
         platform.WritePairMemoryFile(MemoryFileName(memory.UpperPlace, memory.LowerPlace),
                                      bytes);
}

bool HasPairMemory(Platform& platform, const std::string& upperFolder,
                   const std::string& lowerFolder) {
  const std::string upperPlace = platform.PlaceOfFolder(upperFolder);
  const std::string lowerPlace = platform.PlaceOfFolder(lowerFolder);
  if (upperPlace.empty() || lowerPlace.empty()) return false;
  std::string bytes;
  return platform.ReadPairMemoryFile(MemoryFileName(upperPlace, lowerPlace), bytes) ==
         ReadResult::Ok;
}

bool ForgetPairMemory(Platform& platform, const std::string& upperFolder,
                      const std::string& lowerFolder) {
  std::string upperPlace, lowerPlace;
  if (!PlacesOf(platform, upperFolder, lowerFolder, upperPlace, lowerPlace)) return true;
  const std::string name = MemoryFileName(upperPlace, lowerPlace);
  // An undo of the last run no longer puts a memory back either.
  (void)platform.RemovePairMemoryFile(BeforeRunFileName(name));
  return platform.RemovePairMemoryFile(name);
}

bool SavePairMemoryOfRun(Platform& platform, const PairMemory& after, const MemoryLookup& before,
                         const std::string& runId) {
  if (after.UpperPlace.empty() || after.LowerPlace.empty()) return false;
  const std::string bytes = EncodeMemory(after);
  const std::string name = MemoryFileName(after.UpperPlace, after.LowerPlace);
  const bool hadMemory = before.What == MemoryLookup::State::Found &&
                         before.Memory.UpperPlace == after.UpperPlace &&
                         before.Memory.LowerPlace == after.LowerPlace;
  // The memory from before the run is its file's bytes while that file is still the one it was
  // read from, rather than the whole memory compressed again.
  const bool keepsBefore = !runId.empty() && runId.find('\n') == std::string::npos;
  std::string beforeBytes;
  if (hadMemory && keepsBefore &&
      (platform.ReadPairMemoryFile(name, beforeBytes) != ReadResult::Ok ||
       Fingerprint(beforeBytes) != before.FilePrint))
    beforeBytes = EncodeMemory(before.Memory);
  if (bytes.empty() || !platform.WritePairMemoryFile(name, bytes)) return false;
  // Written after the memory: a memory that could not be written is never taken for the run's.
  if (!keepsBefore) return true;
  std::string kept(kBeforeFirstLine);
  kept += '\n';
  kept += runId;
  kept += '\n';
  kept += Fingerprint(bytes);
  kept += '\n';
  if (hadMemory) {
    if (beforeBytes.empty()) {
      // Nothing to put back: an undo leaves the memory as it is.
      (void)platform.RemovePairMemoryFile(BeforeRunFileName(name));
      return true;
    }
    kept += "memory\n";
    kept += beforeBytes;
  } else {
    kept += "none\n";
  }
  // Where it cannot be kept, an older one must not stand for this run's pair either.
  if (!platform.WritePairMemoryFile(BeforeRunFileName(name), kept))
    (void)platform.RemovePairMemoryFile(BeforeRunFileName(name));
  return true;
}

MemoryPutBack PutBackMemoryBeforeRun(Platform& platform, const std::string& upperFolder,
                                     const std::string& lowerFolder, const std::string& runId) {
  std::string upperPlace, lowerPlace;
  if (runId.empty() || !PlacesOf(platform, upperFolder, lowerFolder, upperPlace, lowerPlace))
    return MemoryPutBack::NoneKept;
  const std::string name = MemoryFileName(upperPlace, lowerPlace);
  std::string keptBytes;
  BeforeRun kept;
  if (platform.ReadPairMemoryFile(BeforeRunFileName(name), keptBytes) != ReadResult::Ok ||
      !ReadBeforeRun(keptBytes, kept))
    return MemoryPutBack::NoneKept;
  // Kept for another run: a later one recorded the memory since.
  if (kept.RunId != runId) return MemoryPutBack::Newer;
  std::string now;
  if (platform.ReadPairMemoryFile(name, now) != ReadResult::Ok || Fingerprint(now) != kept.After)
    return MemoryPutBack::Newer;
  MemoryPutBack done = MemoryPutBack::Failed;
  if (!kept.HadMemory) {
    if (platform.RemovePairMemoryFile(name)) done = MemoryPutBack::Forgotten;
  } else {
    PairMemory before;
    if (DecodeMemory(kept.Memory, before) && before.UpperPlace == upperPlace &&
        before.LowerPlace == lowerPlace &&
        platform.WritePairMemoryFile(name, std::string(kept.Memory)))
      done = MemoryPutBack::Restored;
  }
  // Used once: the undo is not made twice.
  if (done != MemoryPutBack::Failed) (void)platform.RemovePairMemoryFile(BeforeRunFileName(name));
  return done;
}

}  // namespace tandrel
