// SPDX-License-Identifier: GPL-3.0-or-later
// A table view whose check boxes a screen reader hears: each cell the user can check is given
// to it as a checkable cell with its state, and each change of that state is told (see
// CheckTableAccessible.h). Otherwise a plain QTableView.
#pragma once

#include <QTableView>

namespace tandrel {

class CheckTableView : public QTableView {
  Q_OBJECT

 public:
  explicit CheckTableView(QWidget* parent = nullptr);

 protected:
  // The current cell and the selection told with the cells numbered as the table's interface
  // numbers them.
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected,
                        const QItemSelection& deselected) override;
};

}  // namespace tandrel
