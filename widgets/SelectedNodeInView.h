// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a folder tree's selected node in view. A node selected while the window is still being
// built, or before the node's parents have opened, would be scrolled to for a size the tree
// does not keep; so the node is shown again once the tree is laid out at its size, and after
// every later change of its size or of the nodes shown, until the user scrolls the tree or
// works in it. Every new selection starts this again.
#pragma once

#include <QObject>

class QTreeView;

namespace tandrel {

class TreeNodesModel;

class SelectedNodeInView : public QObject {
  Q_OBJECT

 public:
  // Follows `model`'s selection in `tree`; owned by the tree.
  SelectedNodeInView(QTreeView* tree, TreeNodesModel* model);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Selected(bool any);
  void ShowLater();
  void Show();

  QTreeView* tree_;
  TreeNodesModel* model_;
  bool keep_ = false;     // the selected node is to stay in view
  bool pending_ = false;  // a showing waits for the event loop
};

}  // namespace tandrel
