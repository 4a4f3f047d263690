// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PairMemoryStore.h"

#include <cstdio>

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
  const std::string upperPlace = platform.PlaceOfFolder(upperFolder);
  const std::string lowerPlace = platform.PlaceOfFolder(lowerFolder);
  if (upperPlace.empty() || lowerPlace.empty()) return true;
  return platform.RemovePairMemoryFile(MemoryFileName(upperPlace, lowerPlace));
}

}  // namespace tandrel
