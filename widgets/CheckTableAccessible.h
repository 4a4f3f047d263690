// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is given of a CheckTableView: a table whose children are the column
// headers, then the cells row by row. A cell whose item the user can check is a checkable cell:
// its state says whether it is checked, it has a "toggle" action (the name screen readers look
// for to read a cell as a check box), and a change of its check state is told as a change of
// its state, from whatever made it (a key, a click, the model itself).
#pragma once

class QAbstractItemView;
class QModelIndex;

namespace tandrel {

// Makes the interfaces of the views of class CheckTableView; once per program.
void InstallCheckTableAccessibility();

// The number of the cell of `index` among the children of the table's interface.
int CheckTableChild(const QAbstractItemView* view, const QModelIndex& index);

}  // namespace tandrel
