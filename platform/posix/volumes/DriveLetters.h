// SPDX-License-Identifier: GPL-3.0-or-later
// Drive letters that stay with their volumes. Each volume is known by a stable identity (see
// VolumeIdentity.h); the letters given are remembered in a small file of their own beside the
// settings file, so a stick keeps its letter when another one is unplugged, and across runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// A letter held by a volume, present or not.
struct RememberedLetter {
  char Letter = 'D';
  std::string Identity;
  std::int64_t LastSeen = 0;  // seconds since 1970 when the volume was last mounted
  bool operator==(const RememberedLetter&) const = default;
};

// The letters volumes may take: D: to Z: (C: is the root file system's).
inline constexpr char kFirstVolumeLetter = 'D';
inline constexpr char kLastVolumeLetter = 'Z';

// Gives each present volume (identities in mount-table order) its letter: a remembered volume
// keeps its own; a new one takes the first letter that no remembered volume holds, and when
// every letter is held, the letter of an absent volume, which is forgotten: one known by a mount
// that is gone for good (see VolumeIdentity.h) before any other, else the one seen longest ago.
// A volume whose identity is already present earlier in the list, or for which no letter is
// left, gets '\0'. `remembered` gains the new volumes, and the present ones are seen at `now`.
std::vector<char> AssignLetters(const std::vector<std::string>& present,
                                std::vector<RememberedLetter>& remembered, std::int64_t now);

// The text of the letters file: a first line naming it, then one line per letter
// "<letter>\t<last seen>\t<identity>", the identity's backslashes, tabs and line feeds written
// as \\, \t and \n.
std::string SerializeLetters(const std::vector<RememberedLetter>& letters);
// The letters of such a text; lines that cannot be read, and second claims on a letter or an
// identity, are left out.
std::vector<RememberedLetter> ParseLetters(std::string_view text);

// The letters file beside the settings file of the folder `configHome`.
std::string DriveLettersFilePath(const std::string& configHome);

// AssignLetters over the file at `path`: reads it, gives the letters, and replaces the file
// atomically (temporary file, flush, rename) when anything changed. Runs of the program at the
// same time take turns (a lock on the file's folder). A file that cannot be read counts as
// empty; one that cannot be written leaves the letters given for this run alone.
std::vector<char> AssignLettersInFile(const std::string& path,
                                      const std::vector<std::string>& present, std::int64_t now);

}  // namespace tandrel
