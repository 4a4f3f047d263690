// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/TreeNodesModel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

#include "widgets/Design.h"
#include "widgets/SelectedNodeInView.h"

namespace tandrel {

TreeNodesModel::TreeNodesModel(Platform& platform, TreeNodes& nodes,
                               const QtTreeImageList& images, QObject* parent)
    : QAbstractItemModel(parent), platform_(platform), nodes_(nodes), images_(images) {
  shownSelected_ = nodes_.Selected();
  nodes_.SetObserver(this);
}

TreeNodesModel::~TreeNodesModel() { nodes_.SetObserver(nullptr); }

TTreeNode* TreeNodesModel::NodeOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeNodesModel::IndexOf(const TTreeNode* node) const {
  if (!node) return {};
  return createIndex(static_cast<int>(node->Index()), 0, const_cast<TTreeNode*>(node));
}

QModelIndex TreeNodesModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column != 0 || (parent.isValid() && parent.column() != 0)) return {};
  const TTreeNode* owner = NodeOf(parent);
  const std::size_t r = static_cast<std::size_t>(row);
  if (owner) return r < owner->Count() ? createIndex(row, 0, owner->Item(r)) : QModelIndex();
  return r < nodes_.RootCount() ? createIndex(row, 0, nodes_.Root(r)) : QModelIndex();
}

QModelIndex TreeNodesModel::parent(const QModelIndex& child) const {
  const TTreeNode* node = NodeOf(child);
  return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TreeNodesModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  const TTreeNode* node = NodeOf(parent);
  return static_cast<int>(node ? node->Count() : nodes_.RootCount());
}

int TreeNodesModel::columnCount(const QModelIndex&) const { return 1; }

bool TreeNodesModel::hasChildren(const QModelIndex& parent) const {
  const TTreeNode* node = NodeOf(parent);
  return node ? node->HasChildren() : nodes_.RootCount() > 0;
}

QVariant TreeNodesModel::data(const QModelIndex& index, int role) const {
  const TTreeNode* node = NodeOf(index);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(platform_.DisplayText(node->Text()));
    case Qt::DecorationRole: {
      const int image = node == nodes_.Selected() ? node->SelectedIndex() : node->ImageIndex();
      const QIcon icon = images_.Icon(image);
      return icon.isNull() ? QVariant() : QVariant(icon);
    }
    default:
      return {};
  }
}

Qt::ItemFlags TreeNodesModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TreeNodesModel::BeginInsert(TTreeNode* parent, std::size_t row) {
  const int r = static_cast<int>(row);
  beginInsertRows(IndexOf(parent), r, r);
}

void TreeNodesModel::EndInsert() { endInsertRows(); }

void TreeNodesModel::BeginRemove(TTreeNode* parent, std::size_t first, std::size_t last) {
  beginRemoveRows(IndexOf(parent), static_cast<int>(first), static_cast<int>(last));
}

void TreeNodesModel::EndRemove() { endRemoveRows(); }

void TreeNodesModel::BeginReorder() {
  emit layoutAboutToBeChanged();
  reorderIndexes_ = persistentIndexList();
  reorderNodes_.clear();
  for (const QModelIndex& index : reorderIndexes_) reorderNodes_.push_back(NodeOf(index));
}

void TreeNodesModel::EndReorder() {
  QModelIndexList moved;
  moved.reserve(reorderIndexes_.size());
  for (TTreeNode* node : reorderNodes_) moved.append(IndexOf(node));
  changePersistentIndexList(reorderIndexes_, moved);
  reorderIndexes_.clear();
  reorderNodes_.clear();
  emit layoutChanged();
}

void TreeNodesModel::NodeChanged(TTreeNode* node) {
  const QModelIndex index = IndexOf(node);
  emit dataChanged(index, index);
}

void TreeNodesModel::ExpandedChanged(TTreeNode* node) {
  emit nodeExpandedChanged(IndexOf(node), node->Expanded());
}

void TreeNodesModel::SelectionChanged(TTreeNode* node) {
  TTreeNode* old = shownSelected_;
  shownSelected_ = node;
  if (old && old != node) NodeChanged(old);  // back to its own picture
  if (node) NodeChanged(node);
  emit nodeSelected(IndexOf(node));
}

// --- the view ----------------------------------------------------------------------------

TTreeView::TTreeView(QWidget* parent) : QTreeView(parent) {
  setHeaderHidden(true);
  setIndentation(Scaled(19));
  setAnimated(false);  // the rows of an opening node may be replaced while it opens
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setItemsExpandable(true);
  setExpandsOnDoubleClick(true);
  setRootIsDecorated(true);
  setIconSize(QSize(16, 16));
  setContextMenuPolicy(Qt::PreventContextMenu);
  // A tree never cuts a name: its one column is as wide as the widest name shown, and the
  // tree scrolls sideways to reach it.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Fixed);
  header()->setResizeContentsPrecision(-1);  // every shown node, not a sample
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TTreeView::SetNodeModel(TreeNodesModel* model) {
  nodeModel_ = model;
  QItemSelectionModel* own = selectionModel();
  setModel(model);
  delete own;
  connect(this, &QTreeView::expanded, this, &TTreeView::ViewExpanded);
  connect(this, &QTreeView::collapsed, this, &TTreeView::ViewCollapsed);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TTreeView::ViewSelectionChanged);
  connect(model, &TreeNodesModel::nodeExpandedChanged, this, &TTreeView::NodesExpandedChanged);
  connect(model, &TreeNodesModel::nodeSelected, this, &TTreeView::NodesSelected);
  // Every change of the nodes shown may change the widest name.
  connect(this, &QTreeView::expanded, this, &TTreeView::ColumnMayChange);
  connect(this, &QTreeView::collapsed, this, &TTreeView::ColumnMayChange);
  connect(model, &QAbstractItemModel::rowsInserted, this, &TTreeView::ColumnMayChange);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &TTreeView::ColumnMayChange);
  connect(model, &QAbstractItemModel::layoutChanged, this, &TTreeView::ColumnMayChange);
  connect(model, &QAbstractItemModel::modelReset, this, &TTreeView::ColumnMayChange);
  connect(model, &QAbstractItemModel::dataChanged, this, &TTreeView::ColumnMayChange);
  ColumnMayChange();
  new SelectedNodeInView(this, model);
}

void TTreeView::ColumnMayChange() {
  // Once per pass of the event loop, however many nodes an opening adds.
  if (fitPending_) return;
  fitPending_ = true;
  QMetaObject::invokeMethod(
      this, [this] { if (fitPending_) FitColumn(); }, Qt::QueuedConnection);
}

void TTreeView::FitColumn() {
  fitPending_ = false;
  if (!model()) return;
  const int width = std::max(1, sizeHintForColumn(0));
  if (header()->sectionSize(0) == width) return;
  header()->resizeSection(0, width);
  updateGeometries();  // the scroll range now, for a scrollTo that follows at once
}

void TTreeView::changeEvent(QEvent* event) {
  QTreeView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    ColumnMayChange();
}

bool TTreeView::AncestorsOpen(const QModelIndex& index) const {
  for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) {
    const TTreeNode* node = TreeNodesModel::NodeOf(p);
    if (!node || !node->Expanded()) return false;
  }
  return true;
}

void TTreeView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!AncestorsOpen(index)) return;
  if (fitPending_) FitColumn();
  QScrollBar* sideways = horizontalScrollBar();
  const int before = sideways->value();
  QTreeView::scrollTo(index, hint);
  // The view alone would show the start of the column, where a deep node's name is not.
  sideways->setValue(before);
  const QRect cell = visualRect(index);  // right of the node's indentation
  if (!cell.isValid()) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const int width = itemDelegateForIndex(index)->sizeHint(option, index).width();
  // The picture and the name, in the column's coordinates; then the expand button left of
  // them if there is room.
  const int left = cell.left() + before;
  const int right = left + width;
  const int button = std::max(0, left - indentation());
  const int shown = viewport()->width();
  int value = before;
  if (right - value > shown) value = right - shown;
  if (left < value) value = left;
  if (button < value && right - button <= shown) value = button;
  sideways->setValue(value);
}

void TTreeView::keyPressEvent(QKeyEvent* event) {
  // '*' would open every node below the current one without asking the nodes; it opens the
  // current node like '+'.
  if (event->key() == Qt::Key_Asterisk && itemsExpandable()) {
    const QModelIndex current = currentIndex();
    if (current.isValid()) expand(current);
    event->accept();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void TTreeView::ViewExpanded(const QModelIndex& index) {
  if (following_ || !nodeModel_) return;
  TTreeNode* node = TreeNodesModel::NodeOf(index);
  if (!node || node->Expanded()) return;
  // `index` may not survive the expansion: the node's children can be replaced and the tree
  // re-sorted. Only the node is used from here on.
  TreeNodes& nodes = nodeModel_->Nodes();
  const TreeNodes::Watch watch(nodes, node);
  if (!nodes.Expand(node) && !watch.Lost()) {
    following_ = true;
    collapse(nodeModel_->IndexOf(node));
    following_ = false;
  }
}

void TTreeView::ViewCollapsed(const QModelIndex& index) {
  if (following_ || !nodeModel_) return;
  TTreeNode* node = TreeNodesModel::NodeOf(index);
  if (!node || !node->Expanded()) return;
  TreeNodes& nodes = nodeModel_->Nodes();
  nodes.Collapse(node);
  // A selected node hidden by the closing passes the selection to the closed node.
  for (const TTreeNode* p = nodes.Selected() ? nodes.Selected()->Parent() : nullptr; p;
       p = p->Parent()) {
    if (p == node) {
      nodes.Select(node);
      break;
    }
  }
}

void TTreeView::ViewSelectionChanged() {
  if (following_ || !nodeModel_) return;
  TreeNodes& nodes = nodeModel_->Nodes();
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  if (selected.isEmpty()) {
    // A tree keeps its selected node; the view may not drop it.
    if (nodes.Selected()) NodesSelected(nodeModel_->IndexOf(nodes.Selected()));
    return;
  }
  TTreeNode* node = TreeNodesModel::NodeOf(selected.first());
  if (node && node != nodes.Selected()) nodes.Select(node);
}

void TTreeView::NodesExpandedChanged(const QModelIndex& index, bool open) {
  const bool was = following_;
  following_ = true;
  if (open)
    expand(index);
  else
    collapse(index);
  following_ = was;
}

void TTreeView::NodesSelected(const QModelIndex& index) {
  const bool was = following_;
  following_ = true;
  if (index.isValid())
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  else
    selectionModel()->clear();
  following_ = was;
}

}  // namespace tandrel
