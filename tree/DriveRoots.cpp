// SPDX-License-Identifier: GPL-3.0-or-later
#include "tree/DriveRoots.h"

#include <vector>

namespace tandrel {

namespace {

// Reduces a root such as "e:\" to the node text "E:". Only a-z are changed, so the result matches
// the texts BuildDriveTree gives its nodes.
std::string DriveText(const std::string& root) {
  std::string text = root.substr(0, 2);
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

ShownDrives PresentDrives(Platform& platform) {
  ShownDrives shown;
  for (const std::string& root : platform.GetLogicalDriveStrings())
    if (root.size() >= 2) shown[DriveText(root)] = platform.GetDriveType(root);
  return shown;
}

void FollowDriveList(Platform& platform, TreeNodes& items, TreeImageList& images,
                     ShownDrives& shown) {
  const ShownDrives now = PresentDrives(platform);
  bool added = false;
  for (const auto& [text, type] : now) {
    TTreeNode* node = nullptr;
    for (std::size_t i = 0; i < items.RootCount() && !node; ++i)
      if (items.Root(i)->Text() == text) node = items.Root(i);
    const auto before = shown.find(text);
    if (!node) {
      node = items.AddChild(nullptr, text);
      items.AddChild(node, std::string());
      added = true;
    } else if (before == shown.end() && !node->HasChildren()) {
      items.AddChild(node, std::string());  // back again: it can be opened again
    }
    // A drive missing from shown is new or has come back, so it gets a picture just as a changed
    // type does. The index is the count taken before adding: with 5 pictures in the list, the new
    // one is number 5.
    if (before == shown.end() || before->second != type || node->ImageIndex() < 0) {
      const int image = static_cast<int>(images.Count());
      images.AddDriveImage(text + "\\", type);
      items.SetImageIndexes(node, image, image);
    }
  }
  // Replaced only after the loop, which compares against the old state. Drives that have gone drop
  // out here, so their return is noticed later.
  shown = now;
  if (added) items.AlphaSort();
}

}  // namespace tandrel
