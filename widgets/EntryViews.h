// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt views that show a pane's file list in its view styles, as classes of their own: a
// screen reader is given the list's entries through widgets/ListAccessible, one item per entry,
// and hears of the current entry only from the view on the screen, and only through it.
#pragma once

#include <QListView>
#include <QTreeView>

namespace tandrel {

// The large-icon, small-icon and list styles.
class EntryListView : public QListView {
  Q_OBJECT

 public:
  explicit EntryListView(QWidget* parent = nullptr) : QListView(parent) {}

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& old) override;
  void focusInEvent(QFocusEvent* event) override;
};

// The details style. While another style is shown, its rows are not laid out: a tree view
// keeps a record of every row it laid out (about 40 bytes each), which a list of a million
// entries shown in another style would hold for nothing. They are laid out when it is shown.
class EntryDetailsView : public QTreeView {
  Q_OBJECT

 public:
  explicit EntryDetailsView(QWidget* parent = nullptr) : QTreeView(parent) {}

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& old) override;
  void focusInEvent(QFocusEvent* event) override;
  void updateGeometries() override;
  void showEvent(QShowEvent* event) override;

 private:
  bool geometriesPending_ = false;
};

}  // namespace tandrel
