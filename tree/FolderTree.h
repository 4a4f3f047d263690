// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a folder tree from the disk: node paths, opening a node, the probe child, the drive
// roots and the descent to a stored folder.
#pragma once

#include <functional>
#include <string>

#include "platform/Platform.h"
#include "tree/TreeImageList.h"
#include "tree/TreeNodes.h"

namespace tandrel {

// Image indexes of a folder node.
inline constexpr int kClosedFolderImage = 0;
inline constexpr int kOpenFolderImage = 1;

// Attribute sets of the tree's searches.
inline constexpr std::uint32_t kExpansionAttributes = faHidden | faDirectory;  // 18
inline constexpr std::uint32_t kDescentAttributes = faDirectory;               // 16

// The expansion guard: whether the main window is enabled.
using EnabledQuery = std::function<bool()>;

// The texts of the node and its ancestors from the root down, each followed by a backslash.
std::string GetNodePath(const TTreeNode* node);

// Runs before a node opens. With the window enabled it closes the node, replaces its children
// by the folder's subfolders read afresh (hidden ones too, never system ones), gives each its
// probe and sorts the whole tree that holds the node; it returns whether any subfolder was
// found. A child whose folder is still there keeps its node, emptied, closed and given a new
// probe, so the deeper levels are gone either way. With the window disabled it reads nothing,
// changes nothing and returns `allowExpansion` as it came.
bool TreeViewExpanding(Platform& platform, const EnabledQuery& windowEnabled, TTreeNode* node,
                       bool allowExpansion = true);

// Gives `node` one child named after the first subfolder that `pattern` finds, if any.
void AddSubfolderProbe(Platform& platform, const std::string& pattern, TTreeNode* node);

// Builds one node per drive, appends one picture per drive to `images` in drive order (drive
// k's picture at index k + 2, where its node points), and descends to `storedFolder` (may be
// empty), selecting its node. Drives off the stored path get a placeholder child and are not
// read. The tree is left in search order; the caller sorts it. `descentAttributes` is the
// attribute set of the descent's searches: a folder named on the command line is also found
// through hidden folders (kExpansionAttributes), a stored one is not.
void BuildDriveTree(Platform& platform, TreeNodes& items, TreeImageList& images,
                    const std::string& storedFolder,
                    std::uint32_t descentAttributes = kDescentAttributes);

// One level of the descent: `folderReached` ends with a backslash (and is given back as it
// came); `remainingPath` holds the components below it, each ending with a backslash, and is
// consumed. Lists the folder's subfolders that are neither hidden nor system, each with its
// probe, descending into the one that matches the next component byte for byte before the
// rest of the level is listed. Selects the node when nothing remains. A component that is not
// found, or a rest without a closing backslash, ends the descent with nothing selected.
void ExpandToPath(Platform& platform, std::string& folderReached, std::string& remainingPath,
                  TreeNodes& items, TTreeNode* node,
                  std::uint32_t descentAttributes = kDescentAttributes);

}  // namespace tandrel
