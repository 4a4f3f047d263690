// SPDX-License-Identifier: GPL-3.0-or-later
// The nodes of one folder tree: text, pictures, parent, ordered children, open or closed, and
// the selected node. A Qt item model follows it through the notifications of Observer.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tandrel {

class TreeNodes;

class TTreeNode {
 public:
  const std::string& Text() const { return text_; }
  int ImageIndex() const { return imageIndex_; }
  int SelectedIndex() const { return selectedIndex_; }
  TTreeNode* Parent() const { return parent_; }
  std::size_t Count() const { return children_.size(); }
  TTreeNode* Item(std::size_t i) const { return children_[i].get(); }
  bool HasChildren() const { return !children_.empty(); }
  bool Expanded() const { return expanded_; }
  // Position among its parent's children (or among the roots).
  std::size_t Index() const { return index_; }
  TreeNodes& Owner() const { return *owner_; }

 private:
  friend class TreeNodes;
  TTreeNode(TreeNodes* owner, TTreeNode* parent, std::string text, std::string key)
      : owner_(owner), parent_(parent), text_(std::move(text)), key_(std::move(key)) {}

  TreeNodes* owner_;
  TTreeNode* parent_;
  std::string text_;
  std::string key_;  // collation key, computed once when the node is made
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  bool expanded_ = false;
  std::size_t index_ = 0;
  std::vector<std::unique_ptr<TTreeNode>> children_;
};

class TreeNodes {
 public:
  // Notifications in the order a Qt item model needs them. `parent` is nullptr for the roots.
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void BeginInsert(TTreeNode* parent, std::size_t row) = 0;
    virtual void EndInsert() = 0;
    virtual void BeginRemove(TTreeNode* parent, std::size_t first, std::size_t last) = 0;
    virtual void EndRemove() = 0;
    virtual void BeginReorder() = 0;  // the order of any level may change
    virtual void EndReorder() = 0;
    virtual void NodeChanged(TTreeNode* node) = 0;      // pictures changed
    virtual void ExpandedChanged(TTreeNode* node) = 0;  // opened or closed
    virtual void SelectionChanged(TTreeNode* node) = 0; // node may be nullptr
  };

  // Returns whether the node may open (the "allow expansion" flag).
  using ExpandingHandler = std::function<bool(TTreeNode* node)>;
  using ChangeHandler = std::function<void(TTreeNode* node)>;
  using KeyFunction = std::function<std::string(const std::string& text)>;

  explicit TreeNodes(KeyFunction collationKey);
  ~TreeNodes();
  TreeNodes(const TreeNodes&) = delete;
  TreeNodes& operator=(const TreeNodes&) = delete;

  void SetObserver(Observer* observer) { observer_ = observer; }
  void SetOnExpanding(ExpandingHandler handler) { onExpanding_ = std::move(handler); }
  void SetOnChange(ChangeHandler handler) { onChange_ = std::move(handler); }

  std::size_t RootCount() const { return roots_.size(); }
  TTreeNode* Root(std::size_t i) const { return roots_[i].get(); }

  // Appends a node as the last child of `parent` (the last root when parent is nullptr).
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  void SetImageIndexes(TTreeNode* node, int imageIndex, int selectedIndex);
  // Closes the node and deletes all its children. A selected node among them is unselected.
  void DeleteChildren(TTreeNode* node);
  // Deletes, with everything below them, the children of `node` (the roots when nullptr) for
  // which `doomed` is true; `doomed` is asked once per child, before anything is deleted.
  // Adjacent rows go in one removal, the last run first. A node left without children closes;
  // a selected node among the deleted is unselected.
  void DeleteChildrenIf(TTreeNode* node, const std::function<bool(const TTreeNode*)>& doomed);
  // Removes every node.
  void Clear();

  // Sorts the roots and the children of every node by lstrcmpA order of their texts.
  void AlphaSort();

  // Opens a closed node: runs the expanding handler, which may change the children; the node
  // opens when the handler allows it and it has children. Returns whether it is open.
  bool Expand(TTreeNode* node);
  void Collapse(TTreeNode* node);

  TTreeNode* Selected() const { return selected_; }
  // Opens each closed ancestor through Expand, from the root down, selects the node, and runs
  // the change handler before returning when the selection changed. When opening an ancestor
  // deletes the node (a handler that re-reads it), nothing more happens: the selection stays
  // as it is (or empty, if the selected node went too) and the change handler does not run.
  void Select(TTreeNode* node);

  // Tells whether a node has been deleted since the watch began, without touching the node
  // afterwards: code that runs handlers (which may delete nodes) checks a watch before using
  // a node pointer again. A watch that outlives its tree reads as lost.
  class Watch {
   public:
    Watch(TreeNodes& owner, const TTreeNode* node);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    bool Lost() const { return lost_; }

   private:
    friend class TreeNodes;
    TreeNodes* owner_;
    const TTreeNode* node_;
    bool lost_ = false;
  };

 private:
  std::vector<std::unique_ptr<TTreeNode>>& ChildrenOf(TTreeNode* parent);
  bool Contains(const TTreeNode* ancestor, const TTreeNode* node) const;
  // Unselects the selected node and marks the watches of nodes in the subtree of `doomed`
  // (without `doomed` itself when `withRoot` is false), before that subtree is freed.
  void Forget(const TTreeNode* doomed, bool withRoot);
  void SortLevel(std::vector<std::unique_ptr<TTreeNode>>& level);

  KeyFunction collationKey_;
  std::vector<std::unique_ptr<TTreeNode>> roots_;
  TTreeNode* selected_ = nullptr;
  Observer* observer_ = nullptr;
  ExpandingHandler onExpanding_;
  ChangeHandler onChange_;
  std::vector<Watch*> watches_;
};

}  // namespace tandrel
