// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ListAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>

#include <map>

#include "widgets/ListItemsModel.h"
#include "widgets/ListViews.h"

namespace tandrel {

namespace {

// Gives screen readers a pane's list as three levels: the stack of views, the view on the screen,
// and one item per row. Qt calls ListFactory for a widget's interface; the view's interface then
// makes row items on demand and drops them when the model's rows change. Items hold only a view
// and a row number and read everything else from the model when asked, so changed data needs no
// notice here. AnnounceCurrentEntry reports the focus by row, the same number child() takes, so
// the two must keep one numbering. InstallListAccessibility has to run before Qt can use any of
// this.
TListView* ListOf(const QAbstractItemView* view) {
  return view ? qobject_cast<TListView*>(view->parentWidget()) : nullptr;
}

// One entry of the list: named by its name, described by its mark in words; in the details
// style the description goes on with what the other columns show (a folder's size column says
// it is a folder, which its mark in words has said already).
class EntryAccessible : public QAccessibleInterface {
 public:
  EntryAccessible(QAbstractItemView* view, int row) : view_(view), row_(row) {}

  bool isValid() const override {
    // A screen reader may still hold an item after its view is destroyed, which clears the
    // pointer, or after the list has shrunk below its row. The other methods that read the row
    // test this first.
    return view_ && view_->model() && row_ < view_->model()->rowCount();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return view_ ? view_->window()->windowHandle() : nullptr;
  }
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
    const QModelIndex name = model->index(row_, ListItemsModel::ColName);
    switch (t) {
      case QAccessible::Name:
        return name.data(Qt::DisplayRole).toString();
      case QAccessible::Description: {
        QStringList parts{name.data(Qt::AccessibleDescriptionRole).toString()};
        if (ListOf(view_) && ListOf(view_)->ViewStyle() == vsReport) {
          const QString size = model->index(row_, ListItemsModel::ColSize).data().toString();
          // For a folder, the mark's words already begin with what the size column shows, so the
          // size is not said twice.
          if (!parts.front().startsWith(size)) parts << size;
          parts << model->index(row_, ListItemsModel::ColTime).data().toString();
        }
        // Empty parts go before the joining, so that an entry without a mark does not start with a
        // separator.
        parts.removeAll(QString());
        return parts.join(QStringLiteral("，"));
      }
      default:
        return {};
    }
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return {};
    const QModelIndex first = view_->model()->index(row_, 0);
    QRect shown = view_->visualRect(first);
    const int last = view_->model()->columnCount() - 1;
    if (ListOf(view_) && ListOf(view_)->ViewStyle() == vsReport && last > 0)
      shown = shown.united(view_->visualRect(view_->model()->index(row_, last)));
    // visualRect() answers in the viewport's coordinates, while screen readers expect the
    // screen's.
    return QRect(view_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = view_->selectionModel() &&
                     view_->selectionModel()->isRowSelected(row_, QModelIndex());
    state.focused = view_->hasFocus() && view_->currentIndex().row() == row_;
    state.active = state.focused;
    const QRect shown = view_->visualRect(view_->model()->index(row_, 0));
    // A row scrolled out of a visible view is only offscreen; in a hidden view it is invisible as
    // well.
    if (!view_->isVisible() || !view_->viewport()->rect().intersects(shown)) {
      state.invisible = !view_->isVisible();
      state.offscreen = true;
    }
    return state;
  }

 private:
  QPointer<QAbstractItemView> view_;
  int row_;
};

// A view on the screen: a list of the entries. The items are made as they are asked for and
// kept until the entries change, so that each entry keeps one identity for the screen reader.
class EntryListAccessible : public QAccessibleWidget {
 public:
  explicit EntryListAccessible(QAbstractItemView* view)
      : QAccessibleWidget(view, QAccessible::List) {
    QAbstractItemModel* model = view->model();
    if (!model) return;
    // Items are kept by row number, and each of these changes can put another entry at a row, so
    // all items are dropped rather than renumbered.
    const auto forget = [this] { Forget(); };
    connections_ = {
        QObject::connect(model, &QAbstractItemModel::modelReset, view, forget),
        QObject::connect(model, &QAbstractItemModel::rowsInserted, view, forget),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, forget),
        QObject::connect(model, &QAbstractItemModel::layoutChanged, view, forget),
    };
  }
  ~EntryListAccessible() override {
    // The connections belong to the view, which can outlive this interface; left in place, they
    // would call Forget() on a destroyed object.
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    Forget();
  }

  QString text(QAccessible::Text t) const override {
    // The list's name, which says which pane it is.
    if (t == QAccessible::Name && List()) return List()->accessibleName();
    return QAccessibleWidget::text(t);
  }
  int childCount() const override {
    const QAbstractItemModel* model = View()->model();
    return model ? model->rowCount() : 0;
  }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    auto found = items_.find(index);
    // Asking twice for a row gives the same item, found again by the id it was registered under.
    if (found != items_.end()) return QAccessible::accessibleInterface(found->second);
    auto* item = new EntryAccessible(View(), index);
    // Registering hands the item to Qt's cache, which owns it from here on; only its id is kept,
    // and Forget() deletes the item through that id.
    items_[index] = QAccessible::registerAccessibleInterface(item);
    return item;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Looks only through the items made so far; an interface that did not come from child() gives
    // -1.
    for (const auto& [row, id] : items_)
      if (QAccessible::accessibleInterface(id) == child) return row;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const QPoint at = View()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = View()->indexAt(at);
    return index.isValid() ? child(index.row()) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const QModelIndex current = View()->currentIndex();
    // Without the keyboard focus the view has a current entry but no focused one.
    if (!View()->hasFocus() || !current.isValid()) return nullptr;
    return child(current.row());
  }

 private:
  QAbstractItemView* View() const { return static_cast<QAbstractItemView*>(widget()); }
  TListView* List() const { return ListOf(View()); }
  void Forget() {
    // The map is emptied before any item is deleted, so a lookup made during the deletions cannot
    // find an id that is going away.
    const std::map<int, QAccessible::Id> items = std::move(items_);
    items_.clear();
    for (const auto& [row, id] : items) QAccessible::deleteAccessibleInterface(id);
  }

  // Mutable because child() is const in Qt's interface, yet stores the items it makes.
  mutable std::map<int, QAccessible::Id> items_;
  QList<QMetaObject::Connection> connections_;
};

// The list's stack of views: a plain area whose one child is the view on the screen.
class ListStackAccessible : public QAccessibleWidget {
 public:
  explicit ListStackAccessible(TListView* list) : QAccessibleWidget(list, QAccessible::Client) {}

  QString text(QAccessible::Text t) const override {
    // The view on the screen carries the list's name; said once is enough.
    if (t == QAccessible::Name) return {};
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return Shown() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    // The answer follows the list's current view, so a change of style changes the child without
    // anything to update here.
    return index == 0 && Shown() ? QAccessible::queryAccessibleInterface(Shown()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Compares the widgets behind the interfaces; the test of Shown() keeps an interface without
    // an object from matching when there is no view.
    return child && Shown() && child->object() == Shown() ? 0 : -1;
  }
  QAccessibleInterface* focusChild() const override {
    QAccessibleInterface* shown = child(0);
    // Passes the question on to the view, so the answer is the focused entry itself and not the
    // view around it.
    return shown ? shown->focusChild() : nullptr;
  }

 private:
  QAbstractItemView* Shown() const {
    return static_cast<TListView*>(widget())->CurrentView();
  }
};

QAccessibleInterface* ListFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("tandrel::TListView")) {
    if (auto* list = qobject_cast<TListView*>(object)) return new ListStackAccessible(list);
  } else if (key == QLatin1String("tandrel::EntryListView") ||
             key == QLatin1String("tandrel::EntryDetailsView")) {
    auto* view = qobject_cast<QAbstractItemView*>(object);
    // A view of these classes whose parent is not a TListView gets null here, as do all other
    // classes, and Qt goes on to look for another interface.
    if (ListOf(view)) return new EntryListAccessible(view);
  }
  return nullptr;
}

}  // namespace

void InstallListAccessibility() {
  // The static's initialiser runs once, so repeated calls do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(ListFactory);
    return true;
  }();
  (void)installed;
}

bool ShownEntryView(const QAbstractItemView* view) {
  const TListView* list = ListOf(view);
  return list && list->CurrentView() == view;
}

void AnnounceCurrentEntry(QAbstractItemView* view) {
  // The views share one selection, so each of them hears of a new current entry; these tests let
  // only the shown, focused one speak. They also drop a delayed announcement whose view has lost
  // the focus in the meantime.
  if (!QAccessible::isActive() || !ShownEntryView(view) || !view->hasFocus()) return;
  const QModelIndex current = view->currentIndex();
  if (!current.isValid()) return;
  QAccessibleEvent event(view, QAccessible::Focus);
  // The child is the row alone, whatever the column, since an entry is one item.
  event.setChild(current.row());
  QAccessible::updateAccessibility(&event);
}

}  // namespace tandrel
