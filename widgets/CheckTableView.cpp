// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/CheckTableView.h"

#include <QAccessible>

#include "widgets/CheckTableAccessible.h"

namespace tandrel {

namespace {

void Tell(QAbstractItemView* view, QAccessible::Event type, const QModelIndex& index) {
  if (!QAccessible::isActive() || !index.isValid()) return;
  QAccessibleEvent event(view, type);
  event.setChild(CheckTableChild(view, index));
  QAccessible::updateAccessibility(&event);
}

}  // namespace

CheckTableView::CheckTableView(QWidget* parent) : QTableView(parent) {
  InstallCheckTableAccessibility();
}

// QTableView's own would tell of the cells by its own numbering, which counts header cells
// this table's interface does not have; it does nothing else, so the item view's is called.
void CheckTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  Tell(this, QAccessible::Focus, current);
  QAbstractItemView::currentChanged(current, previous);
}

void CheckTableView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
  Tell(this, QAccessible::SelectionAdd, selected.indexes().value(0));
  Tell(this, QAccessible::SelectionRemove, deselected.indexes().value(0));
  QAbstractItemView::selectionChanged(selected, deselected);
}

}  // namespace tandrel
