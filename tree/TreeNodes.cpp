// SPDX-License-Identifier: GPL-3.0-or-later
#include "tree/TreeNodes.h"

#include <algorithm>

namespace tandrel {

// Holds the nodes of a tree, each level a vector of owning pointers, and reports changes to an
// optional observer. Insertions, removals and reorders sit between a Begin and an End call, so the
// observer hears of a change before the vectors move. Deletions clear the selection and mark the
// affected watches while the parent links can still be followed. Expand and Select run handlers
// that may delete nodes, and check a watch before going on with a pointer they hold.
TreeNodes::TreeNodes(KeyFunction collationKey) : collationKey_(std::move(collationKey)) {}

// Watches that outlive the tree are cut loose here, so their destructors do not reach into a freed
// list and Lost() reads true.
TreeNodes::~TreeNodes() {
  for (Watch* w : watches_) {
    w->owner_ = nullptr;
    w->lost_ = true;
  }
}

TreeNodes::Watch::Watch(TreeNodes& owner, const TTreeNode* node) : owner_(&owner), node_(node) {
  owner_->watches_.push_back(this);
}

TreeNodes::Watch::~Watch() {
  if (!owner_) return;
  auto& list = owner_->watches_;
  list.erase(std::find(list.begin(), list.end(), this));
}

std::vector<std::unique_ptr<TTreeNode>>& TreeNodes::ChildrenOf(TTreeNode* parent) {
  return parent ? parent->children_ : roots_;
}

// The walk starts at the node itself, so a node counts as contained in itself; a null node is
// contained in nothing.
bool TreeNodes::Contains(const TTreeNode* ancestor, const TTreeNode* node) const {
  for (; node; node = node->parent_)
    if (node == ancestor) return true;
  return false;
}

void TreeNodes::Forget(const TTreeNode* doomed, bool withRoot) {
  auto inside = [&](const TTreeNode* node) {
    // Contains would count the doomed node as inside its own subtree, so it is ruled out first
    // when only its children go.
    return node && (withRoot || node != doomed) && Contains(doomed, node);
  };
  if (inside(selected_)) {
    selected_ = nullptr;
    if (observer_) observer_->SelectionChanged(nullptr);
  }
  for (Watch* w : watches_)
    if (!w->lost_ && inside(w->node_)) w->lost_ = true;
}

// The node goes to the end whatever its key; order by key comes only with AlphaSort.
TTreeNode* TreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
  auto& level = ChildrenOf(parent);
  const std::size_t row = level.size();
  auto node = std::unique_ptr<TTreeNode>(new TTreeNode(this, parent, text, collationKey_(text)));
  node->index_ = row;
  if (observer_) observer_->BeginInsert(parent, row);
  level.push_back(std::move(node));
  if (observer_) observer_->EndInsert();
  return level.back().get();
}

void TreeNodes::SetImageIndexes(TTreeNode* node, int imageIndex, int selectedIndex) {
  node->imageIndex_ = imageIndex;
  node->selectedIndex_ = selectedIndex;
  if (observer_) observer_->NodeChanged(node);
}

void TreeNodes::DeleteChildren(TTreeNode* node) {
  Collapse(node);
  // An empty level has no last row: size() - 1 would wrap around in the removal notice.
  if (node->children_.empty()) return;
  Forget(node, false);
  if (observer_) observer_->BeginRemove(node, 0, node->children_.size() - 1);
  node->children_.clear();
  if (observer_) observer_->EndRemove();
}

void TreeNodes::DeleteChildrenIf(TTreeNode* node,
                                 const std::function<bool(const TTreeNode*)>& doomed) {
  auto& level = ChildrenOf(node);
  std::vector<bool> marks(level.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < level.size(); ++i) {
    marks[i] = doomed(level[i].get());
    if (marks[i]) ++count;
  }
  if (count == 0) return;
  if (node && count == level.size()) Collapse(node);
  for (std::size_t i = 0; i < level.size(); ++i)
    if (marks[i]) Forget(level[i].get(), true);
  // From the last run to the first, so the rows of the runs still to come keep their numbers.
  for (std::size_t end = level.size(); end > 0;) {
    if (!marks[end - 1]) {
      --end;
      continue;
    }
    // With marks 1, 1, 0, 1 row 3 goes first, then rows 0 to 1, each run with its own pair of
    // notices.
    std::size_t first = end - 1;
    while (first > 0 && marks[first - 1]) --first;
    if (observer_) observer_->BeginRemove(node, first, end - 1);
    level.erase(level.begin() + static_cast<std::ptrdiff_t>(first),
                level.begin() + static_cast<std::ptrdiff_t>(end));
    // Index() must match the new row before EndRemove lets the observer look again.
    for (std::size_t i = first; i < level.size(); ++i) level[i]->index_ = i;
    if (observer_) observer_->EndRemove();
    end = first;
  }
}

void TreeNodes::Clear() {
  if (selected_) {
    selected_ = nullptr;
    if (observer_) observer_->SelectionChanged(nullptr);
  }
  for (Watch* w : watches_) w->lost_ = true;
  if (roots_.empty()) return;
  if (observer_) observer_->BeginRemove(nullptr, 0, roots_.size() - 1);
  roots_.clear();
  if (observer_) observer_->EndRemove();
}

void TreeNodes::SortLevel(std::vector<std::unique_ptr<TTreeNode>>& level) {
  std::stable_sort(level.begin(), level.end(),
                   [](const auto& a, const auto& b) { return a->key_ < b->key_; });
  for (std::size_t i = 0; i < level.size(); ++i) {
    level[i]->index_ = i;
    if (!level[i]->children_.empty()) SortLevel(level[i]->children_);
  }
}

void TreeNodes::AlphaSort() {
  if (observer_) observer_->BeginReorder();
  SortLevel(roots_);
  if (observer_) observer_->EndReorder();
}

bool TreeNodes::Expand(TTreeNode* node) {
  // An open node returns here without running the handler, so its children are not read again.
  if (node->expanded_) return true;
  const Watch self(*this, node);
  const bool allow = onExpanding_ ? onExpanding_(node) : true;
  // The handler may have deleted the node itself, so even expanded_ must not be read before this
  // test.
  if (self.Lost()) return false;
  if (allow && !node->children_.empty()) {
    node->expanded_ = true;
    if (observer_) observer_->ExpandedChanged(node);
  }
  return node->expanded_;
}

void TreeNodes::Collapse(TTreeNode* node) {
  if (!node->expanded_) return;
  node->expanded_ = false;
  if (observer_) observer_->ExpandedChanged(node);
}

void TreeNodes::Select(TTreeNode* node) {
  std::vector<TTreeNode*> ancestors;
  for (TTreeNode* p = node ? node->parent_ : nullptr; p; p = p->parent_) ancestors.push_back(p);
  // An expanding handler may replace children: once the node is gone, so is every ancestor
  // below the one that lost it, and none of them may be touched again.
  const Watch target(*this, node);
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    // The result is ignored: an ancestor that stays closed does not stop the selection.
    Expand(*it);
    if (target.Lost()) return;
  }
  if (node == selected_) return;
  selected_ = node;
  if (observer_) observer_->SelectionChanged(node);
  if (onChange_ && node) onChange_(node);
}

}  // namespace tandrel
