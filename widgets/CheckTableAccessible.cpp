// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/CheckTableAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include <map>
#include <utility>

#include "widgets/CheckTableView.h"

namespace tandrel {

namespace {

// The name screen readers look for to read a table's cell as a check box (Qt names its own
// cells' action "Toggle", which selects the cell; that one they do not take for a check box).
const QString kToggle = QStringLiteral("toggle");

// Moves only the corner to global coordinates and keeps the size. A null rectangle is answered
// with a default one, so it carries no screen position.
QRect OnScreen(const QWidget* widget, QRect rect) {
  return rect.isNull() ? QRect() : QRect(widget->mapToGlobal(rect.topLeft()), rect.size());
}

// A column's header.
class HeaderAccessible : public QAccessibleInterface {
 public:
  HeaderAccessible(QTableView* view, int column) : view_(view), column_(column) {}

  // The QPointer turns null when the view is destroyed, and the column can fall out of range when
  // the model shrinks, so the conditions are tested afresh on each call. text() and rect() rely on
  // this before they touch the model.
  bool isValid() const override {
    return view_ && view_->model() && column_ < view_->model()->columnCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(view_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    const QAbstractItemModel* model = view_->model();
    switch (t) {
      case QAccessible::Name: {
        // The accessible text wins and the displayed title is the fallback, so a column with an
        // empty title can still have a name.
        const QString text = model->headerData(column_, Qt::Horizontal, Qt::AccessibleTextRole).toString();
        return text.isEmpty() ? model->headerData(column_, Qt::Horizontal).toString() : text;
      }
      case QAccessible::Description:
        return model->headerData(column_, Qt::Horizontal, Qt::AccessibleDescriptionRole).toString();
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QHeaderView* header = view_->horizontalHeader();
    // The section's position is counted from the visible left edge of the header, so it follows
    // horizontal scrolling and is negative for a section partly scrolled off to the left.
    return OnScreen(header, QRect(header->sectionViewportPosition(column_), 0,
                                  header->sectionSize(column_), header->height()));
  }
  QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invalid = !isValid();
    state.invisible = !view_ || !view_->horizontalHeader()->isVisible();
    return state;
  }

  QTableView* View() const { return view_; }

 private:
  QPointer<QTableView> view_;
  int column_;
};

// A cell; one the user can check is a checkable cell that can be toggled.
class CellAccessible : public QAccessibleInterface,
                       public QAccessibleTableCellInterface,
                       public QAccessibleActionInterface {
 public:
  CellAccessible(QTableView* view, int row, int column)
      : view_(view), row_(row), column_(column) {}

  // Only upper limits are tested, since TableAccessible::child makes cells with a row and column
  // of zero or more. A cell whose row has gone answers as invalid instead of asking the model for
  // it.
  bool isValid() const override {
    return view_ && view_->model() && row_ < view_->model()->rowCount() &&
           column_ < view_->model()->columnCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return table(); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
    // The action interface is offered only while the cell can be checked, so the answer follows
    // the model's flags and a plain cell presents no action.
    if (t == QAccessible::ActionInterface && Checkable())
      return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
  }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    switch (t) {
      case QAccessible::Name: {
        const QString text = Index().data(Qt::AccessibleTextRole).toString();
        return text.isEmpty() ? Index().data(Qt::DisplayRole).toString() : text;
      }
      case QAccessible::Description:
        return Index().data(Qt::AccessibleDescriptionRole).toString();
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    return isValid() ? OnScreen(view_->viewport(), view_->visualRect(Index())) : QRect();
  }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const QModelIndex index = Index();
    if (index.flags() & Qt::ItemIsSelectable) {
      state.selectable = true;
      state.focusable = true;
    }
    state.selected = view_->selectionModel() && view_->selectionModel()->isSelected(index);
    state.focused = view_->hasFocus() && view_->currentIndex() == index;
    state.checkable = Checkable();
    state.checked = Checked();
    const QRect shown = view_->visualRect(index);
    // A cell scrolled out of the viewport is offscreen but not invisible; when the view itself is
    // hidden, both are set.
    if (!view_->isVisible() || !view_->viewport()->rect().intersects(shown)) {
      state.invisible = !view_->isVisible();
      state.offscreen = true;
    }
    return state;
  }

  // The table's cell.
  bool isSelected() const override { return state().selected; }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    QAccessibleInterface* table = this->table();
    // The headers are the table's first children, so the column number is also the child number.
    QAccessibleInterface* header = table ? table->child(column_) : nullptr;
    return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override {
    return QAccessible::queryAccessibleInterface(view_.data());
  }

  // Its check box.
  QStringList actionNames() const override {
    return Checkable() ? QStringList{kToggle} : QStringList{};
  }
  void doAction(const QString& name) override {
    // A checkable cell may be disabled: it still lists the action, but the request is ignored
    // here, as a click by the user would be.
    if (name != kToggle || !Checkable() || !(Index().flags() & Qt::ItemIsEnabled)) return;
    // The change goes through the model, which may refuse it. If the model emits dataChanged,
    // TellCheckChanges reports the new state. A partially checked box does not count as checked,
    // so toggling it asks for checked.
    view_->model()->setData(Index(), Checked() ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  bool Checkable() const {
    // Both tests are needed: the flag says the user may change the box, the valid value says there
    // is a box at all.
    return isValid() && (Index().flags() & Qt::ItemIsUserCheckable) &&
           Index().data(Qt::CheckStateRole).isValid();
  }
  bool Checked() const {
    return isValid() && Index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  QTableView* View() const { return view_; }

 private:
  // Needs a live view with a model, so callers go through isValid() first.
  QModelIndex Index() const { return view_->model()->index(row_, column_); }

  QPointer<QTableView> view_;
  int row_, column_;
};

// The table: the column headers, then the cells row by row. The cells are made as they are
// asked for and kept while the rows stay where they are, so that each keeps one identity for
// the screen reader; the check state each was last told with is kept beside it.
class TableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit TableAccessible(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {
    Watch();
  }
  ~TableAccessible() override {
    // The connections capture this object, so they are cut before its children are released.
    Unwatch();
    Forget();
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // The headers count as one more row: 3 columns and 4 rows give 3 * (1 + 4) = 15 children.
  // Without a model the count is 0.
  int childCount() const override { return Columns() * (1 + Rows()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (const auto found = children_.find(index); found != children_.end())
      return QAccessible::accessibleInterface(found->second.first);
    const int columns = Columns();
    QAccessibleInterface* made;
    bool checked = false;
    if (index < columns) {
      made = new HeaderAccessible(View(), index);
    } else {
      // Splits the child number: with 3 columns, child 10 is row 10 / 3 - 1 = 2 and column 10 % 3
      // = 1, the -1 taking off the header row. The divisor is not zero here, since a table without
      // columns has no children and the index was refused above.
      auto* cell = new CellAccessible(View(), index / columns - 1, index % columns);
      // Recorded as the starting state, so that the first change is compared with what the cell
      // held when it was made.
      checked = cell->Checked();
      made = cell;
    }
    // Registration hands the interface to Qt, which owns it from then on; it is released through
    // its id in Forget(), never by a plain delete.
    children_[index] = {QAccessible::registerAccessibleInterface(made), checked};
    return made;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // A cell knows its row and column, so its number is computed without a search. The view is
    // compared because the cell may belong to another table.
    if (const auto* cell = dynamic_cast<const CellAccessible*>(child);
        cell && cell->View() == View())
      return Columns() * (1 + cell->rowIndex()) + cell->columnIndex();
    if (!child || child->role() != QAccessible::ColumnHeader) return -1;
    // Header numbers lie below Columns(), and only headers already made by child() can be found; a
    // header of another table gives -1.
    for (const auto& [index, told] : children_)
      if (index < Columns() && QAccessible::accessibleInterface(told.first) == child) return index;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QModelIndex index = View()->indexAt(View()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = View()->currentIndex();
    // The current index stays set when the view loses the keyboard focus, so the focus is tested
    // separately.
    if (!View()->hasFocus() || !current.isValid()) return nullptr;
    return cellAt(current.row(), current.column());
  }

  // The table.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (row < 0 || row >= Rows() || column < 0 || column >= Columns()) return nullptr;
    // Row 2, column 1 of 3 columns is child 3 * (1 + 2) + 1 = 10. Without the bounds test above, a
    // column of 3 would land on the first cell of the next row.
    return child(Columns() * (1 + row) + column);
  }
  int selectedCellCount() const override { return static_cast<int>(Selected().size()); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> cells;
    for (const QModelIndex& index : Selected())
      if (QAccessibleInterface* cell = cellAt(index.row(), index.column())) cells << cell;
    return cells;
  }
  QString columnDescription(int column) const override {
    return Model() ? Model()->headerData(column, Qt::Horizontal).toString() : QString();
  }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return static_cast<int>(selectedColumns().size()); }
  int selectedRowCount() const override { return static_cast<int>(selectedRows().size()); }
  int columnCount() const override { return Columns(); }
  int rowCount() const override { return Rows(); }
  // Lists columns selected in all their rows; a column with only some cells selected is left out.
  QList<int> selectedColumns() const override {
    QList<int> columns;
    if (View()->selectionModel())
      for (const QModelIndex& index : View()->selectionModel()->selectedColumns())
        columns << index.column();
    return columns;
  }
  QList<int> selectedRows() const override {
    QList<int> rows;
    if (View()->selectionModel())
      for (const QModelIndex& index : View()->selectionModel()->selectedRows()) rows << index.row();
    return rows;
  }
  bool isColumnSelected(int column) const override {
    return View()->selectionModel() && View()->selectionModel()->isColumnSelected(column);
  }
  bool isRowSelected(int row) const override {
    return View()->selectionModel() && View()->selectionModel()->isRowSelected(row);
  }
  bool selectRow(int row) override { return Select(row, -1, QItemSelectionModel::Select); }
  bool selectColumn(int column) override { return Select(-1, column, QItemSelectionModel::Select); }
  bool unselectRow(int row) override { return Select(row, -1, QItemSelectionModel::Deselect); }
  bool unselectColumn(int column) override {
    return Select(-1, column, QItemSelectionModel::Deselect);
  }
  void modelChange(QAccessibleTableModelChangeEvent* event) override {
    // A change of the items' data keeps the rows where they are (the check states are watched
    // apart); any other change moves them.
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged) return;
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset) {
      // After a reset the view may hold another model, so the old connections are cut and new ones
      // made to the model it has now.
      Unwatch();
      Watch();
    }
    // Child numbers are built from rows and columns, so after a structural change a kept number
    // could stand for a different cell. All are dropped and made again on demand.
    Forget();
  }

 private:
  QTableView* View() const { return static_cast<QTableView*>(widget()); }
  QAbstractItemModel* Model() const { return View()->model(); }
  int Rows() const { return Model() ? Model()->rowCount() : 0; }
  int Columns() const { return Model() ? Model()->columnCount() : 0; }
  QModelIndexList Selected() const {
    return View()->selectionModel() ? View()->selectionModel()->selectedIndexes() : QModelIndexList();
  }
  // A row of zero or more asks for a row, a negative one for the column. One index is widened by
  // the Rows or Columns flag: row 4 starts from index (4, 0), column 2 from (0, 2). In a table
  // without rows (0, 2) is invalid, so selecting a column returns false.
  bool Select(int row, int column, QItemSelectionModel::SelectionFlag how) {
    if (!Model() || !View()->selectionModel()) return false;
    const bool byRow = row >= 0;
    const QModelIndex index = Model()->index(byRow ? row : 0, byRow ? 0 : column);
    if (!index.isValid()) return false;
    View()->selectionModel()->select(
        index, how | (byRow ? QItemSelectionModel::Rows : QItemSelectionModel::Columns));
    return true;
  }

  void Watch() {
    QAbstractItemModel* model = Model();
    // Without a model there is nothing to listen to; a later ModelReset event comes back here
    // through modelChange.
    if (!model) return;
    const auto forget = [this] { Forget(); };
    // The view is the context object, so Qt drops these connections when it is destroyed. They are
    // also kept in a list, because this object can go first and the lambdas hold its address.
    connections_ = {
        QObject::connect(model, &QAbstractItemModel::modelReset, View(), forget),
        QObject::connect(model, &QAbstractItemModel::layoutChanged, View(), forget),
        QObject::connect(model, &QAbstractItemModel::rowsInserted, View(), forget),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, View(), forget),
        QObject::connect(model, &QAbstractItemModel::rowsMoved, View(), forget),
        QObject::connect(model, &QAbstractItemModel::columnsInserted, View(), forget),
        QObject::connect(model, &QAbstractItemModel::columnsRemoved, View(), forget),
        QObject::connect(model, &QAbstractItemModel::columnsMoved, View(), forget),
        QObject::connect(model, &QAbstractItemModel::dataChanged, View(),
                         [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                           TellCheckChanges(topLeft, bottomRight);
                         }),
    };
  }
  void Unwatch() {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    connections_.clear();
  }
  void Forget() {
    // The map is emptied before any interface is deleted, so a call that comes back in meanwhile
    // finds no id about to go. The clear() is there because a moved-from map has unspecified
    // contents.
    const std::map<int, std::pair<QAccessible::Id, bool>> children = std::move(children_);
    children_.clear();
    for (const auto& [index, told] : children) QAccessible::deleteAccessibleInterface(told.first);
  }

  // Each cell made so far in the changed range whose check state is not the one last told:
  // told now, as a change of its state.
  void TellCheckChanges(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    const int columns = Columns();
    // Zero columns would make the remainder below a division by zero, and invalid corners name no
    // cells.
    if (columns == 0 || !topLeft.isValid() || !bottomRight.isValid()) return;
    const int first = columns * (1 + topLeft.row()) + topLeft.column();
    const int last = columns * (1 + bottomRight.row()) + bottomRight.column();
    // The map is ordered by child number, so the walk meets only children made so far. With 3
    // columns, a change from (1, 0) to (2, 0) spans children 6 to 9; 7 and 8 lie between them but
    // in columns 1 and 2, so the column test skips them.
    for (auto at = children_.lower_bound(first); at != children_.end() && at->first <= last; ++at) {
      const int column = at->first % columns;
      if (column < topLeft.column() || column > bottomRight.column()) continue;
      auto* cell = dynamic_cast<CellAccessible*>(QAccessible::accessibleInterface(at->second.first));
      // dataChanged also comes for other roles, such as a new text; comparing with the state last
      // told keeps those silent.
      if (!cell || !cell->Checkable() || cell->Checked() == at->second.second) continue;
      // Stored before the event goes out, so a dataChanged raised during it does not tell the same
      // state twice.
      at->second.second = cell->Checked();
      QAccessible::State changed;
      // In this event a set flag means that the state changed, not that it is now on; the new
      // value comes from the cell's state().
      changed.checked = true;
      QAccessibleStateChangeEvent event(cell, changed);
      QAccessible::updateAccessibility(&event);
    }
  }

  // By the number of the child: its interface, and (for a checkable cell) whether it was last
  // told as checked.
  mutable std::map<int, std::pair<QAccessible::Id, bool>> children_;
  QList<QMetaObject::Connection> connections_;
};

// Qt asks with a class name, namespace included. For other names the nullptr leaves the object to
// Qt's remaining factories.
QAccessibleInterface* CheckTableFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("tandrel::CheckTableView"))
    if (auto* view = qobject_cast<CheckTableView*>(object)) return new TableAccessible(view);
  return nullptr;
}

}  // namespace

void InstallCheckTableAccessibility() {
  // The initializer of a static local runs once, so repeated calls install the factory a single
  // time.
  static const bool installed = [] {
    QAccessible::installFactory(CheckTableFactory);
    return true;
  }();
  (void)installed;
}

// Must keep the same numbering as TableAccessible::cellAt, or events would name the wrong cell. An
// invalid index has row and column -1, which gives columns * 0 - 1 = -1.
int CheckTableChild(const QAbstractItemView* view, const QModelIndex& index) {
  const int columns = view->model() ? view->model()->columnCount() : 0;
  return columns * (1 + index.row()) + index.column();
}

}  // namespace tandrel
