// SPDX-License-Identifier: GPL-3.0-or-later
// Moves in a plan judged by the memory of the pair: a file gone from one path and new at another
// on the same side is a move when its file id is the one remembered, or, where the file system
// keeps no ids (FAT, exFAT, sshfs), when its size and write time match exactly one remembered
// file gone from that side and no other new file. The other side's file at the old path must be
// unchanged (a deletion of the plan); else the plan keeps its copy and conflict rows. A folder
// whose every file moved to the same names below a new folder is one move of the folder.
#pragma once

#include "core/PairMemory.h"
#include "core/PairPlan.h"

namespace tandrel {

// Turns each such pair of a deletion and a copy of `plan` into one move item (`>>`, `<<`).
void FindMoves(PairPlan& plan, const PairMemory& memory, bool upperIds, bool lowerIds);

}  // namespace tandrel
