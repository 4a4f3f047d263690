#include "tree/TreeNodes.h"

#include <algorithm>

namespace tandrel {

TreeNodes::TreeNodes(KeyFunction collationKey) : collationKey_(std::move(collationKey)) {}

TreeNodes::~TreeNodes() = default;

std::vector<std::unique_ptr<TTreeNode>>& TreeNodes::ChildrenOf(TTreeNode* parent) {
  return parent ? parent->children_ : roots_;
}

bool TreeNodes::Contains(const TTreeNode* ancestor, const TTreeNode* node) const {
  for (; node; node = node->parent_)
    if (node == ancestor) return true;
  return false;
}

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
  if (node->children_.empty()) return;
  if (selected_ && selected_ != node && Contains(node, selected_)) {
    selected_ = nullptr;
    if (observer_) observer_->SelectionChanged(nullptr);
  }
  if (observer_) observer_->BeginRemove(node, 0, node->children_.size() - 1);
  node->children_.clear();
  if (observer_) observer_->EndRemove();
}

void TreeNodes::Clear() {
  if (selected_) {
    selected_ = nullptr;
    if (observer_) observer_->SelectionChanged(nullptr);
  }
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
  if (node->expanded_) return true;
  const bool allow = onExpanding_ ? onExpanding_(node) : true;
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
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) Expand(*it);
  if (node == selected_) return;
  selected_ = node;
  if (observer_) observer_->SelectionChanged(node);
  if (onChange_ && node) onChange_(node);
}

}  // namespace tandrel
