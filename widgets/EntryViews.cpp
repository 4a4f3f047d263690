// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/EntryViews.h"

#include "widgets/ListAccessible.h"

namespace tandrel {

// Qt's own handlers of these views tell a screen reader of Qt's cells, from every view that
// shares the list's selection, shown or not; the views' common part does the rest of the work.

namespace {

// Once the event that brought the focus has ended: a list refilled in the details view takes
// the focus there for a moment, with entries that are about to go.
void AnnounceWhenSettled(QAbstractItemView* view) {
  QMetaObject::invokeMethod(view, [view] { AnnounceCurrentEntry(view); }, Qt::QueuedConnection);
}

}  // namespace

void EntryListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  AnnounceCurrentEntry(this);
}

void EntryListView::selectionChanged(const QItemSelection& selected, const QItemSelection& old) {
  QAbstractItemView::selectionChanged(selected, old);
}

void EntryListView::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  AnnounceWhenSettled(this);
}

void EntryDetailsView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  // The whole row shows the focus.
  viewport()->update();
  AnnounceCurrentEntry(this);
}

void EntryDetailsView::selectionChanged(const QItemSelection& selected,
                                        const QItemSelection& old) {
  QAbstractItemView::selectionChanged(selected, old);
}

void EntryDetailsView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  AnnounceWhenSettled(this);
}

void EntryDetailsView::updateGeometries() {
  if (!isVisible()) {
    geometriesPending_ = true;
    return;
  }
  geometriesPending_ = false;
  QTreeView::updateGeometries();
}

void EntryDetailsView::showEvent(QShowEvent* event) {
  QTreeView::showEvent(event);
  if (geometriesPending_) updateGeometries();
}

}  // namespace tandrel
