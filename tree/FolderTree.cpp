// SPDX-License-Identifier: GPL-3.0-or-later
#include "tree/FolderTree.h"

#include <unordered_map>
#include <vector>

namespace tandrel {

namespace {

const char kAllFiles[] = "*.*";

// An entry of a folder search that stands for a subfolder.
bool IsSubfolder(const SearchRec& rec) {
  return (rec.Attr & faDirectory) != 0 && rec.Name != "." && rec.Name != "..";
}

// A drive root with its letters a-z made A-Z.
void UpperCaseLetters(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Takes the next component, with its trailing backslash, off the front of `remaining`. A
// backslash ends a component only where it is a character of its own, never the second byte
// of a two-byte character. Returns an empty text, and leaves `remaining` alone, when no
// backslash ends the rest.
std::string TakeComponent(Platform& platform, std::string& remaining) {
  for (std::size_t pos = 0; pos < remaining.size();) {
    const std::size_t length = platform.CharLength(remaining, pos);
    if (length <= 1 && remaining[pos] == '\\') {
      std::string component = remaining.substr(0, pos + 1);
      remaining.erase(0, pos + 1);
      return component;
    }
    pos += length == 0 ? 1 : length;
  }
  return {};
}

}  // namespace

std::string GetNodePath(const TTreeNode* node) {
  std::vector<const TTreeNode*> chain;
  std::size_t length = 0;
  for (; node; node = node->Parent()) {
    chain.push_back(node);
    length += node->Text().size() + 1;
  }
  std::string path;
  path.reserve(length);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    path += (*it)->Text();
    path += '\\';
  }
  return path;
}

bool TreeViewExpanding(Platform& platform, const EnabledQuery& windowEnabled, TTreeNode* node,
                       bool allowExpansion) {
  if (windowEnabled && !windowEnabled()) return allowExpansion;

  TreeNodes& items = node->Owner();
  const std::string path = GetNodePath(node);

  std::vector<std::string> names;  // the subfolders, in search order
  if (auto search = platform.FindFolders(path + kAllFiles, kExpansionAttributes)) {
    SearchRec rec;
    while (search->FindNext(rec))
      if (IsSubfolder(rec)) names.push_back(rec.Name);
  }

  // The old children are replaced by the folders just read. A child whose folder is still
  // there stays the same node (a view that is opening it keeps a valid row), but it is made
  // afresh in every other respect: closed, folder pictures, and only a new probe below it.
  items.Collapse(node);
  std::unordered_map<std::string, std::size_t> position;
  for (std::size_t i = names.size(); i-- > 0;) position[names[i]] = i;
  std::vector<bool> claimed(names.size());
  items.DeleteChildrenIf(node, [&](const TTreeNode* child) {
    const auto found = position.find(child->Text());
    if (found == position.end() || claimed[found->second]) return true;
    claimed[found->second] = true;
    return false;
  });
  std::vector<TTreeNode*> kept(names.size(), nullptr);
  for (std::size_t i = 0; i < node->Count(); ++i)
    kept[position.at(node->Item(i)->Text())] = node->Item(i);

  for (std::size_t i = 0; i < names.size(); ++i) {
    TTreeNode* child = kept[i];
    if (child)
      items.DeleteChildren(child);
    else
      child = items.AddChild(node, names[i]);
    items.SetImageIndexes(child, kClosedFolderImage, kOpenFolderImage);
    AddSubfolderProbe(platform, path + names[i] + '\\' + kAllFiles, child);
  }

  items.AlphaSort();
  return !names.empty();
}

void AddSubfolderProbe(Platform& platform, const std::string& pattern, TTreeNode* node) {
  auto search = platform.FindFolders(pattern, kExpansionAttributes);
  if (!search) return;
  SearchRec rec;
  while (search->FindNext(rec)) {
    if (IsSubfolder(rec)) {
      node->Owner().AddChild(node, rec.Name);
      return;
    }
  }
}

void BuildDriveTree(Platform& platform, TreeNodes& items, TreeImageList& images,
                    const std::string& storedFolder, std::uint32_t descentAttributes) {
  items.Clear();
  const std::vector<std::string> drives = platform.GetLogicalDriveStrings();
  for (std::size_t k = 0; k < drives.size(); ++k) {
    std::string drive = drives[k];
    if (drive.empty()) break;  // the end of the list
    UpperCaseLetters(drive);

    TTreeNode* node = items.AddChild(nullptr, drive.substr(0, 2));
    const TreeNodes::Watch driveNode(items, node);
    if (storedFolder == drive) {
      items.Select(node);
      if (!driveNode.Lost()) items.AddChild(node, std::string());
    } else if (storedFolder.compare(0, drive.size(), drive) == 0) {
      std::string folderReached = drive;
      std::string remainingPath = storedFolder.substr(drive.size());
      ExpandToPath(platform, folderReached, remainingPath, items, node, descentAttributes);
    } else {
      items.AddChild(node, std::string());
    }

    const int image = static_cast<int>(k) + 2;
    if (!driveNode.Lost()) items.SetImageIndexes(node, image, image);
    images.AddDriveImage(drive, platform.GetDriveType(drive));
  }
}

void ExpandToPath(Platform& platform, std::string& folderReached, std::string& remainingPath,
                  TreeNodes& items, TTreeNode* node, std::uint32_t descentAttributes) {
  if (remainingPath.empty()) {
    items.Select(node);
    return;
  }
  items.DeleteChildren(node);

  // A rest without a closing backslash gives no component: the level is still listed, but
  // nothing on it matches, so the descent ends here without selecting anything.
  const std::string component = TakeComponent(platform, remainingPath);
  const std::size_t nameLength = component.empty() ? 0 : component.size() - 1;

  auto search = platform.FindFolders(folderReached + kAllFiles, descentAttributes);
  if (!search) return;
  // The selection below runs the tree's handlers while this search is open; they may delete
  // nodes, so this level's node is checked before it is used again.
  const TreeNodes::Watch level(items, node);
  SearchRec rec;
  while (search->FindNext(rec)) {
    if (!IsSubfolder(rec)) continue;
    TTreeNode* child = items.AddChild(node, rec.Name);
    items.SetImageIndexes(child, kClosedFolderImage, kOpenFolderImage);
    AddSubfolderProbe(platform, folderReached + rec.Name + '\\' + kAllFiles, child);
    if (!component.empty() && rec.Name.size() == nameLength &&
        component.compare(0, nameLength, rec.Name) == 0) {
      const std::size_t reachedLength = folderReached.size();
      folderReached += component;
      ExpandToPath(platform, folderReached, remainingPath, items, child, descentAttributes);
      folderReached.resize(reachedLength);
      if (level.Lost()) return;
    }
  }
}

}  // namespace tandrel
