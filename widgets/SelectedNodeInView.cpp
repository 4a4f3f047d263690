// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/SelectedNodeInView.h"

#include <QEvent>
#include <QScrollBar>
#include <QTreeView>

#include "widgets/TreeNodesModel.h"

namespace tandrel {

SelectedNodeInView::SelectedNodeInView(QTreeView* tree, TreeNodesModel* model)
    : QObject(tree), tree_(tree), model_(model) {
  connect(model, &TreeNodesModel::nodeSelected, this,
          [this](const QModelIndex& index) { Selected(index.isValid()); });
  connect(model, &TreeNodesModel::nodeExpandedChanged, this, &SelectedNodeInView::ShowLater);
  for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model, change, this, &SelectedNodeInView::ShowLater);
  connect(model, &QAbstractItemModel::layoutChanged, this, &SelectedNodeInView::ShowLater);
  // The user moves the tree with its scroll bars: it stays where the user put it.
  for (QScrollBar* bar : {tree->verticalScrollBar(), tree->horizontalScrollBar()})
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] { keep_ = false; });
  tree->installEventFilter(this);
  tree->viewport()->installEventFilter(this);
}

bool SelectedNodeInView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      // The viewport's size is the one the node has to fit in.
      if (watched == tree_->viewport()) ShowLater();
      break;
    case QEvent::Show:
      if (watched == tree_) ShowLater();
      break;
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
      // The user works in the tree; a selection the user makes starts keeping it again.
      keep_ = false;
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void SelectedNodeInView::Selected(bool any) {
  keep_ = any;
  ShowLater();
}

void SelectedNodeInView::ShowLater() {
  if (!keep_ || pending_) return;
  // Once per pass of the event loop, after the column has its width and the rows their places.
  pending_ = true;
  QMetaObject::invokeMethod(this, [this] { Show(); }, Qt::QueuedConnection);
}

void SelectedNodeInView::Show() {
  pending_ = false;
  if (!keep_ || !tree_->isVisible()) return;
  const TTreeNode* selected = model_->Nodes().Selected();
  if (selected) tree_->scrollTo(model_->IndexOf(selected));
}

}  // namespace tandrel
