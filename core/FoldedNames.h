// SPDX-License-Identifier: GPL-3.0-or-later
// Namesakes by the folding of a file system that folds the case of names (a stick's exFAT or
// FAT, NTFS that ignores case, a folder that folds case): after the marking's own walk, which
// takes a-z as A-Z alone, the names it left without a namesake on both sides are paired where
// that file system takes them for one name (Ä.txt and ä.txt).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace tandrel {

// The folding that pairs the files of two folders beyond the marking's own comparison: a name
// of one folder reaches a file of the other where the other's file system folds them together.
// The lower folder's folding where its file system has one, else the upper folder's; nullptr
// when both file systems tell every byte apart.
NameFolding PairFolding(NameFolding upper, NameFolding lower);

// A name left without a namesake, and where it is (a position the caller understands).
struct LoneName {
  std::string_view name;
  std::uint32_t position;
};

struct FoldedPair {
  std::uint32_t left;   // position of the left name
  std::uint32_t right;  // position of the right name
};

// Pairs the names of `left` and `right` whose folded forms are equal: each left name, in the
// order given, with the first right name of its form not yet taken. Paired names are removed
// from both; what stays has no namesake. Each name is folded once.
std::vector<FoldedPair> PairFoldedNames(NameFolding folding, std::vector<LoneName>& left,
                                        std::vector<LoneName>& right);

// Whether two names that the marking paired are one name: equal under the marking's own
// comparison, or under `folding` (nullptr: none).
bool SameNameFolded(std::string_view a, std::string_view b, NameFolding folding);

}  // namespace tandrel
