// SPDX-License-Identifier: GPL-3.0-or-later
// A folder tree's nodes (tree/TreeNodes) as a Qt item model, and the tree view that shows it.
//
// The nodes own what is open, closed and selected. When the user opens a node in the view
// (expand button, keys, double click), the view's opening is turned into one call of
// TreeNodes::Expand, which runs the tree's expanding handler once; when the handler keeps the
// node closed, the view closes it again. Openings and selections made by the program through
// TreeNodes show in the view without running the handler a second time.
#pragma once

#include <QAbstractItemModel>
#include <QTreeView>

#include "widgets/ImageLists.h"
#include "platform/Platform.h"
#include "tree/TreeNodes.h"

namespace tandrel {

class TreeNodesModel : public QAbstractItemModel, public TreeNodes::Observer {
  Q_OBJECT

 public:
  TreeNodesModel(Platform& platform, TreeNodes& nodes, const QtTreeImageList& images,
                 QObject* parent = nullptr);
  ~TreeNodesModel() override;

  TreeNodes& Nodes() const { return nodes_; }
  QModelIndex IndexOf(const TTreeNode* node) const;
  static TTreeNode* NodeOf(const QModelIndex& index);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // TreeNodes::Observer
  void BeginInsert(TTreeNode* parent, std::size_t row) override;
  void EndInsert() override;
  void BeginRemove(TTreeNode* parent, std::size_t first, std::size_t last) override;
  void EndRemove() override;
  void BeginReorder() override;
  void EndReorder() override;
  void NodeChanged(TTreeNode* node) override;
  void ExpandedChanged(TTreeNode* node) override;
  void SelectionChanged(TTreeNode* node) override;

 signals:
  // A node was opened or closed by the nodes (the view follows).
  void nodeExpandedChanged(const QModelIndex& index, bool expanded);
  // The selected node changed in the nodes (invalid index: no node selected).
  void nodeSelected(const QModelIndex& index);

 private:
  Platform& platform_;
  TreeNodes& nodes_;
  const QtTreeImageList& images_;
  TTreeNode* shownSelected_ = nullptr;
  QModelIndexList reorderIndexes_;
  std::vector<TTreeNode*> reorderNodes_;
};

class TTreeView : public QTreeView {
  Q_OBJECT

 public:
  explicit TTreeView(QWidget* parent = nullptr);
  void SetNodeModel(TreeNodesModel* model);
  TreeNodesModel* NodeModel() const { return nodeModel_; }
  TreeNodes& Items() const { return nodeModel_->Nodes(); }

  // Shows the item only when every node above it is open, never opening one itself; scrolls
  // sideways as well, so that the node's picture and name show.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  // Makes the column as wide as the widest name shown now, at once (it follows by itself after
  // the pass of the event loop in which nodes opened, closed or changed).
  void FitColumn();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ViewExpanded(const QModelIndex& index);
  void ViewCollapsed(const QModelIndex& index);
  void ViewSelectionChanged();
  void NodesExpandedChanged(const QModelIndex& index, bool expanded);
  void NodesSelected(const QModelIndex& index);
  bool AncestorsOpen(const QModelIndex& index) const;
  void ColumnMayChange();

  TreeNodesModel* nodeModel_ = nullptr;
  bool fitPending_ = false;
  bool following_ = false;  // applying a change that came from the nodes
};

}  // namespace tandrel
