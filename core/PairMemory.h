// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of a pair: every file and folder below the pair that was in step at the end of its
// last run, with its size, last write and file id on each side. It lets the next plan tell a
// file deleted on one side from one new on the other, and an edit on both sides from an edit on
// one. Kept in a compact form of its own (see EncodeMemory), paths in one block of text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileTime.h"

namespace tandrel {

struct RememberedSide {
  std::int64_t Size = 0;  // of a file; 0 for a folder
  FileTime Time = 0;      // last write, universal time; 0 for a folder
  std::uint64_t Id = 0;   // the file system's file id, 0 where none was known
  bool operator==(const RememberedSide&) const = default;
};

class PairMemory {
 public:
  struct Entry {
    std::uint32_t PathStart = 0;  // in the block of paths
    std::uint32_t PathLength = 0;
    bool Folder = false;
    RememberedSide Upper;
    RememberedSide Lower;
  };

  // Where the pair's two folders lie (Platform::PlaceOfFolder): the pair the memory is of.
  std::string UpperPlace;
  std::string LowerPlace;

  // Adds a path below the pair (the plan's form, `sub\file.txt`, a folder's ending with a
  // backslash), in any order; a path added again replaces the one before once sealed.
  void Add(std::string_view path, bool folder, const RememberedSide& upper,
           const RememberedSide& lower);
  // Room for so many entries and bytes of their paths, ahead of adding them.
  void Reserve(std::size_t entries, std::size_t pathBytes);
  // Puts the entries in path order (byte order, as the plan's items), for Find.
  void Seal();

  const std::vector<Entry>& Entries() const { return entries_; }
  std::string_view PathOf(const Entry& entry) const {
    return std::string_view(paths_).substr(entry.PathStart, entry.PathLength);
  }
  // The entry of a path; nullptr where none (the memory sealed).
  const Entry* Find(std::string_view path) const;
  // The first entry whose path is `prefix` or longer and begins with it (the memory sealed).
  std::vector<Entry>::const_iterator LowerBound(std::string_view prefix) const;
  std::size_t Files() const { return files_; }
  bool Empty() const { return entries_.empty(); }
  std::size_t PathBytes() const { return paths_.size(); }

 private:
  std::string paths_;
  std::vector<Entry> entries_;
  std::size_t files_ = 0;
};

// The bytes of a memory file: a first line naming it, then, compressed (zlib, which checks
// itself), the two places and the entries in path order, each path by what it shares with the
// one before and the rest, numbers as differences from the entry before where they run close.
std::string EncodeMemory(const PairMemory& memory);
// The memory of such bytes, sealed; false (and `memory` empty) for anything else: another
// file, a damaged or cut one.
bool DecodeMemory(std::string_view bytes, PairMemory& memory);

}  // namespace tandrel
