// SPDX-License-Identifier: GPL-3.0-or-later
// Following the drive list while the program runs: volumes mounted after the trees were built
// get their drive nodes, and drives whose volumes have gone keep theirs.
#pragma once

#include <map>
#include <string>

#include "platform/Platform.h"
#include "tree/TreeImageList.h"
#include "tree/TreeNodes.h"

namespace tandrel {

// The drives whose nodes a tree shows as present, each with the drive type its picture shows
// ("E:" -> DRIVE_REMOVABLE).
using ShownDrives = std::map<std::string, unsigned>;

// The drives of the drive list as they are now: what a tree shows right after it was built.
ShownDrives PresentDrives(Platform& platform);

// Brings a tree's drive nodes in step with the drive list. A drive without a node gets one, with
// its placeholder child and a new picture, at its place in the order of the roots; a drive that
// has come back gets a placeholder child again if opening it while it was away left it without
// children, and a drive whose type changed gets the picture of its new type. The node of a drive
// that has gone stays as it is: opening it finds nothing, as for a drive without a medium.
// Open nodes stay open and the selected node stays selected. `shown` is brought up to date.
void FollowDriveList(Platform& platform, TreeNodes& items, TreeImageList& images,
                     ShownDrives& shown);

}  // namespace tandrel
