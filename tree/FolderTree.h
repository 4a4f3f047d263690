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

// Runs before a node opens. With the window enabled it replaces the node's children by the
// folder's subfolders read afresh, gives each its probe and sorts the whole tree. Returns the
// allow-expansion flag (unchanged when the guard is on).
bool TreeViewExpanding(Platform& platform, const EnabledQuery& windowEnabled, TTreeNode* node,
                       bool allowExpansion = true);

// Gives `node` one child named after the first subfolder that `pattern` finds, if any.
void AddSubfolderProbe(Platform& platform, const std::string& pattern, TTreeNode* node);

// Builds one node per drive and descends to `storedFolder` (may be empty), selecting its node.
void BuildDriveTree(Platform& platform, TreeNodes& items, TreeImageList& images,
                    const std::string& storedFolder);

// One level of the descent: `folderReached` ends with a backslash; `remainingPath` holds the
// components below it, each ending with a backslash, and is consumed.
void ExpandToPath(Platform& platform, std::string& folderReached, std::string& remainingPath,
                  TreeNodes& items, TTreeNode* node);

}  // namespace tandrel
