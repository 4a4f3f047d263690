// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the folder tree tests: an observer that follows the node model the way a Qt item
// model does and checks it against the nodes after every notification, a picture list that
// records the drives it was given, and a fixture that wires a tree like the main window does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/fake/FakePlatform.h"
#include "tree/FolderTree.h"
#include "tree/TreeNodes.h"

namespace tandrel::testing {

// Keeps its own copy of the rows of every level, changed only by the notifications, and checks
// after each one that the copy still matches the nodes (rows, Index()). It also keeps a log of
// the notifications with node paths, for tests of their order.
class ModelMirror : public TreeNodes::Observer {
 public:
  explicit ModelMirror(TreeNodes& tree) : tree_(tree) { Rebuild(); }

  std::vector<std::string> log;

  // The copy matches the whole tree.
  void ExpectWholeTree() const {
    std::map<const TTreeNode*, std::vector<TTreeNode*>> actual;
    Collect(nullptr, actual);
    EXPECT_EQ(rows_, actual) << "the notifications left the copy apart from the nodes";
  }

  void BeginInsert(TTreeNode* parent, std::size_t row) override {
    ExpectLevel(parent);
    EXPECT_LE(row, Rows(parent).size());
    pendingParent_ = parent;
    pendingFirst_ = row;
  }
  void EndInsert() override {
    auto& rows = rows_[pendingParent_];
    TTreeNode* made = Actual(pendingParent_, pendingFirst_);
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(pendingFirst_), made);
    rows_[made];
    ExpectLevel(pendingParent_);
    log.push_back("insert " + Name(made));
  }
  void BeginRemove(TTreeNode* parent, std::size_t first, std::size_t last) override {
    ExpectLevel(parent);
    auto& rows = rows_[parent];
    ASSERT_LE(first, last);
    ASSERT_LT(last, rows.size());
    log.push_back("remove " + (parent ? GetNodePath(parent) : std::string("roots")) + " " +
                  std::to_string(first) + "-" + std::to_string(last));
    for (std::size_t i = first; i <= last; ++i) Drop(rows[i]);
    pendingParent_ = parent;
    pendingFirst_ = first;
    pendingLast_ = last;
  }
  void EndRemove() override {
    auto& rows = rows_[pendingParent_];
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(pendingFirst_),
               rows.begin() + static_cast<std::ptrdiff_t>(pendingLast_ + 1));
    ExpectLevel(pendingParent_);
  }
  void BeginReorder() override { ExpectWholeTree(); }
  void EndReorder() override {
    // A reorder moves rows within their level and nothing else.
    std::map<const TTreeNode*, std::vector<TTreeNode*>> actual;
    Collect(nullptr, actual);
    ASSERT_EQ(actual.size(), rows_.size());
    for (auto& [parent, rows] : rows_) {
      std::multiset<TTreeNode*> before(rows.begin(), rows.end());
      std::multiset<TTreeNode*> after(actual[parent].begin(), actual[parent].end());
      EXPECT_EQ(before, after);
    }
    rows_ = actual;
    log.push_back("reorder");
  }
  void NodeChanged(TTreeNode* node) override { EXPECT_TRUE(Known(node)); }
  void ExpandedChanged(TTreeNode* node) override {
    EXPECT_TRUE(Known(node));
    if (node->Expanded()) {
      EXPECT_TRUE(node->HasChildren()) << "an open node without children";
    }
    log.push_back((node->Expanded() ? "open " : "close ") + GetNodePath(node));
  }
  void SelectionChanged(TTreeNode* node) override {
    EXPECT_EQ(node, tree_.Selected());
    if (node) {
      EXPECT_TRUE(Known(node));
    }
    log.push_back("select " + (node ? GetNodePath(node) : std::string("none")));
  }

 private:
  static std::string Name(const TTreeNode* node) { return GetNodePath(node); }

  TTreeNode* Actual(const TTreeNode* parent, std::size_t row) const {
    return parent ? parent->Item(row) : tree_.Root(row);
  }
  std::size_t ActualCount(const TTreeNode* parent) const {
    return parent ? parent->Count() : tree_.RootCount();
  }
  const std::vector<TTreeNode*>& Rows(const TTreeNode* parent) { return rows_[parent]; }
  bool Known(const TTreeNode* node) const { return rows_.count(node) != 0; }

  void ExpectLevel(const TTreeNode* parent) {
    ASSERT_TRUE(parent == nullptr || Known(parent)) << "a notification about an unknown node";
    const auto& rows = rows_[parent];
    ASSERT_EQ(rows.size(), ActualCount(parent));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i], Actual(parent, i));
      EXPECT_EQ(rows[i]->Index(), i);
      EXPECT_EQ(rows[i]->Parent(), parent);
    }
  }
  void Drop(const TTreeNode* node) {
    const auto it = rows_.find(node);
    if (it == rows_.end()) return;
    const std::vector<TTreeNode*> below = it->second;
    rows_.erase(it);
    for (const TTreeNode* child : below) Drop(child);
  }
  void Collect(const TTreeNode* parent,
               std::map<const TTreeNode*, std::vector<TTreeNode*>>& out) const {
    auto& rows = out[parent];
    for (std::size_t i = 0; i < ActualCount(parent); ++i) rows.push_back(Actual(parent, i));
    for (const TTreeNode* child : std::vector<TTreeNode*>(rows)) Collect(child, out);
  }
  void Rebuild() {
    rows_.clear();
    Collect(nullptr, rows_);
  }

  TreeNodes& tree_;
  std::map<const TTreeNode*, std::vector<TTreeNode*>> rows_;  // nullptr: the roots
  const TTreeNode* pendingParent_ = nullptr;
  std::size_t pendingFirst_ = 0;
  std::size_t pendingLast_ = 0;
};

// The pane's picture list: two folder pictures, then the drives it is given.
class RecordingImageList : public TreeImageList {
 public:
  struct Added {
    std::string root;
    unsigned driveType;
    bool operator==(const Added&) const = default;
  };
  std::vector<Added> added;
  std::size_t Count() const override { return 2 + added.size(); }
  void AddDriveImage(const std::string& root, unsigned driveType) override {
    added.push_back(Added{root, driveType});
  }
};

inline std::ostream& operator<<(std::ostream& out, const RecordingImageList::Added& a) {
  return out << a.root << " type " << a.driveType;
}

// One pane's tree, wired like the main window wires it: opening a node runs TreeViewExpanding
// with the window's enabled state as the guard, and a selection change records the node path.
struct Pane {
  explicit Pane(FakePlatform& platform, const bool& windowEnabled)
      : items([&platform](const std::string& text) { return platform.CollationKey(text); }),
        mirror(items) {
    items.SetObserver(&mirror);
    items.SetOnExpanding([&platform, &windowEnabled, this](TTreeNode* node) {
      opened.push_back(GetNodePath(node));
      return TreeViewExpanding(platform, [&windowEnabled] { return windowEnabled; }, node);
    });
    items.SetOnChange([this](TTreeNode* node) {
      changes.push_back(GetNodePath(node));
      if (onChange) onChange(node);
    });
  }

  TreeNodes items;
  ModelMirror mirror;
  RecordingImageList images;
  std::vector<std::string> opened;   // node paths the expanding handler ran for, in order
  std::vector<std::string> changes;  // node paths the change handler ran for, in order
  std::function<void(TTreeNode*)> onChange;
};

// Finds the node whose node path is `path` (null when there is none).
inline TTreeNode* FindNode(const TreeNodes& items, const std::string& path) {
  std::vector<TTreeNode*> pending;
  for (std::size_t i = 0; i < items.RootCount(); ++i) pending.push_back(items.Root(i));
  while (!pending.empty()) {
    TTreeNode* node = pending.back();
    pending.pop_back();
    const std::string nodePath = GetNodePath(node);
    if (nodePath == path) return node;
    if (path.compare(0, nodePath.size(), nodePath) != 0) continue;
    for (std::size_t i = 0; i < node->Count(); ++i) pending.push_back(node->Item(i));
  }
  return nullptr;
}

inline std::vector<std::string> Texts(const TTreeNode* node) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < node->Count(); ++i) texts.push_back(node->Item(i)->Text());
  return texts;
}

inline std::vector<std::string> RootTexts(const TreeNodes& items) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < items.RootCount(); ++i) texts.push_back(items.Root(i)->Text());
  return texts;
}

// Every node of the tree, roots first, each level in its order.
inline std::vector<TTreeNode*> AllNodes(const TreeNodes& items) {
  std::vector<TTreeNode*> all;
  for (std::size_t i = 0; i < items.RootCount(); ++i) all.push_back(items.Root(i));
  for (std::size_t n = 0; n < all.size(); ++n)
    for (std::size_t i = 0; i < all[n]->Count(); ++i) all.push_back(all[n]->Item(i));
  return all;
}

// Node paths of the open nodes.
inline std::set<std::string> OpenNodes(const TreeNodes& items) {
  std::set<std::string> open;
  for (const TTreeNode* node : AllNodes(items))
    if (node->Expanded()) open.insert(GetNodePath(node));
  return open;
}

// Whether the roots and every node's children are in ascending lstrcmpA order.
inline ::testing::AssertionResult SortedEverywhere(FakePlatform& platform,
                                                   const TreeNodes& items) {
  auto check = [&](const std::vector<std::string>& texts,
                   const std::string& where) -> ::testing::AssertionResult {
    for (std::size_t i = 1; i < texts.size(); ++i)
      if (platform.lstrcmpA(texts[i - 1], texts[i]) >= 0)
        return ::testing::AssertionFailure()
               << where << ": \"" << texts[i - 1] << "\" before \"" << texts[i] << "\"";
    return ::testing::AssertionSuccess();
  };
  if (auto r = check(RootTexts(items), "roots"); !r) return r;
  for (const TTreeNode* node : AllNodes(items))
    if (auto r = check(Texts(node), GetNodePath(node)); !r) return r;
  return ::testing::AssertionSuccess();
}

}  // namespace tandrel::testing
