// SPDX-License-Identifier: GPL-3.0-or-later
// What the folder-state work tells, as it reads, of each difference it counts: for a caller
// that wants the differences themselves (the plan that brings a pair in step), not only their
// number. Called from the work's threads, several at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileTime.h"

namespace tandrel {

// One entry as the work read it.
struct CollectedEntry {
  bool Exists = false;
  bool Folder = false;
  bool Link = false;     // a symbolic link (not followed where it leads to a folder)
  bool Unknown = false;  // there, but its details could not be read
  std::int64_t Size = 0;
  FileTime Time = 0;  // last write, universal time
  std::uint64_t Id = 0;  // the file system's file id, where the collector wants what is in step
};

class StepCollector {
 public:
  virtual ~StepCollector() = default;
  // A pair of namesake files in the folders `upperFolder` and `lowerFolder` (drive paths ending
  // with a backslash) whose marks would differ, or would be the same though their sizes differ
  // (`markedSame`). `tolerance` is the time step the two folders' file systems keep times in.
  virtual void Files(const std::string& upperFolder, const std::string& lowerFolder,
                     std::string_view upperName, std::string_view lowerName,
                     const CollectedEntry& upper, const CollectedEntry& lower, bool markedSame,
                     FileTime tolerance) = 0;
  // An entry that has no namesake in the other folder (on the lower side when `lowerSide`).
  // A folder is told once; what it holds is not read.
  virtual void Alone(const std::string& upperFolder, const std::string& lowerFolder,
                     bool lowerSide, std::string_view name, const CollectedEntry& entry) = 0;
  // Whether InStep is to be told as well (the memory of a pair), and the files' ids with it.
  virtual bool WantsInStep() const { return false; }
  // A pair of namesake files the marks call the same, of the same size, or a pair of namesake
  // folders that is read in turn (`upper.Folder`); left out by the exclusion neither.
  virtual void InStep(const std::string& upperFolder, const std::string& lowerFolder,
                      std::string_view upperName, std::string_view lowerName,
                      const CollectedEntry& upper, const CollectedEntry& lower) {
    (void)upperFolder, (void)lowerFolder, (void)upperName, (void)lowerName, (void)upper,
        (void)lower;
  }
  // What the work could not compare below the pair.
  enum class Unseen : std::uint8_t { Unreadable, LinkNotFollowed, TooDeep, DetailsUnknown };
  virtual void NotCompared(Unseen why, const std::string& path) = 0;
};

}  // namespace tandrel
