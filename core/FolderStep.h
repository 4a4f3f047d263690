// SPDX-License-Identifier: GPL-3.0-or-later
// What a folder entry of a list knows of the folder of the same name in the other list: in step
// all the way down, differing inside (and by how much), alone in its list, or not known yet, and
// then why: a folder that cannot be read, links to folders that were not followed, or folders
// deeper than the comparison goes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/FileTime.h"

namespace tandrel {

enum class StepState : std::uint8_t {
  None,         // not looked at (a file entry, or before the first look)
  Reading,      // being read
  InStep,       // every file below has a namesake of the same time, every folder a namesake
  DiffersInside,
  OnlyHere,     // the other list has no folder of this name
  Unreadable,   // a folder below (or its namesake) cannot be read
  LinksNotFollowed,  // all that was read is the same, but folder links below were not followed
  TooDeep,      // all that was read is the same, but folders below lie past the depth limit
                // (the last state: pictures are made for each up to here)
};

struct FolderStep {
  StepState State = StepState::None;
  // DiffersInside: paired files whose marks would not be "same", and entries on one side only
  // (a folder alone on one side counts once, whatever it holds).
  std::uint32_t Differing = 0;
  std::uint32_t OneSided = 0;
  // Unreadable: the first folder found that could not be read (drive path, ending with a
  // backslash).
  std::string Unreadable;
  // Folder pairs below that were not read because one of the two is a symbolic link: links
  // below the pair are not followed, so that a loop is never walked round.
  std::uint32_t LinksNotFollowed = 0;
  // The level below the pair (1: the pair's own subfolders) past which folders were not read
  // for the depth limit; 0 when every folder was within it.
  std::uint32_t TooDeepLevel = 0;
  // The entry (a folder or a file) is left out of the states by the user's exclusion; it has
  // no state of its own then.
  bool Excluded = false;
  bool operator==(const FolderStep&) const = default;
};

// The key of a last-write time's time text: two files whose time texts would be the same have
// the same key (the same local second, or both times the calendar cannot hold).
// `localOffset` is the offset from universal to local time in file-time ticks.
std::uint64_t TimeTextKey(FileTime utc, FileTime localOffset);

// Whether two files whose details were read would both be marked "same": the same time text,
// or, with a `tolerance` (the time step of a file system that keeps times in steps, 0: none),
// two real times less than that apart.
bool WouldMarkSame(FileTime upper, FileTime lower, FileTime localOffset, FileTime tolerance = 0);

}  // namespace tandrel
