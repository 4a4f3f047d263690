// SPDX-License-Identifier: GPL-3.0-or-later
// Marking the files of the two lists against each other: same time as the namesake in the
// other list, newer, older, or no namesake there.
#pragma once

#include <string>
#include <string_view>

#include "core/ListItems.h"

namespace tandrel {

// The name comparison of the marking: bytes a-z are taken as A-Z (every byte, also inside a
// two-byte character), then the names compare byte by byte as unsigned values; a name that
// ends first is the smaller. Returns -1, 0 or +1.
int CompareNames(std::string_view upper, std::string_view lower);

// Gives every file of both lists its mark in one merge walk: cmSame, cmNewer, cmOlder by the
// time texts of the namesakes (where either folder's file system keeps times in steps, times
// less than a step apart are the same; see CompareWriteTimes), cmNoNamesake without one, and records each file's namesake.
// Where one folder holds several names that compare equal, a name with the very same bytes on
// the other side is its namesake first. Where the file system of either folder folds the case of
// names (see ListItems::Folding), the files the walk left without namesake on both sides are
// paired once more by that folding, so that Ä.txt and ä.txt on a stick are namesakes; where
// neither does, nothing else is paired. A file whose details (or whose namesake's) could not be
// read gets no verdict (cmNone). Folders keep their marks. Each list is notified once; two
// empty lists are left alone.
void MarkListPair(ListItems& upper, ListItems& lower);

}  // namespace tandrel
