// SPDX-License-Identifier: GPL-3.0-or-later
// A pane's file list: one model over the pane's ListItems, shown in one of four view styles by
// four Qt views that share the model and its selection, so switching keeps the entries, the
// selection and the position. A press of any mouse button first lets the view do its own
// work, then selects the entry under the pointer (or clears the selection over empty space)
// and gives the list the focus, and only then calls the list's mouse-down handler.
#pragma once

#include <QStackedWidget>

#include <array>
#include <functional>

#include "core/ListItems.h"
#include "widgets/ImageLists.h"
#include "widgets/ListItemsModel.h"
#include "platform/Platform.h"

class QAbstractItemView;
class QListView;
class QKeyEvent;
class QMouseEvent;
class QTreeView;

namespace tandrel {

enum TViewStyle { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

class TListView : public QStackedWidget {
  Q_OBJECT

 public:
  // Button, modifier keys and pointer position in the list's client coordinates.
  using MouseDownHandler =
      std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
  using DblClickHandler = std::function<void()>;
  // A key pressed in the list; returns whether it was dealt with (the view then ignores it).
  using KeyDownHandler = std::function<bool(int key, Qt::KeyboardModifiers shift)>;

  TListView(Platform& platform, ListItems& items, const QtImageList& smallImages,
            const QtImageList& largeImages, QWidget* parent = nullptr);
  ~TListView() override;

  TViewStyle ViewStyle() const { return style_; }
  void SetViewStyle(TViewStyle style);

  ListItems& Items() const { return model_->Items(); }
  ListItemsModel* Model() const { return model_; }
  QItemSelectionModel* SelectionModel() const { return model_->SelectionModel(); }

  // The view that shows a style, and the one shown now.
  QAbstractItemView* View(TViewStyle style) const { return views_[style]; }
  QAbstractItemView* CurrentView() const { return views_[style_]; }
  QTreeView* ReportView() const;

  // Runs after the list has dealt with a press itself (selection, focus).
  void SetOnMouseDown(MouseDownHandler handler) { onMouseDown_ = std::move(handler); }
  // Runs on a double click of the left button anywhere in the list.
  void SetOnDblClick(DblClickHandler handler) { onDblClick_ = std::move(handler); }
  // The keyboard modifiers held at the double click being handled.
  Qt::KeyboardModifiers DblClickModifiers() const { return dblClickModifiers_; }

  // Runs before the shown view deals with a key.
  void SetOnKeyDown(KeyDownHandler handler) { onKeyDown_ = std::move(handler); }

  // The selected entry's lower left corner on the screen, scrolled into view first; the list's
  // top left corner when nothing is selected.
  QPoint SelectedEntryPoint() const;
  // How the large-icon view draws an entry's name now: its lines, and the box they fill in the
  // view's viewport.
  QStringList IconLabel(int row) const;
  QRect IconLabelRect(int row) const;

  // The name a screen reader gives the list, whichever view shows it.
  void SetAccessibleName(const QString& name);

  // Called by the views.
  void ViewPressed(QAbstractItemView* view, QMouseEvent* event);
  void ViewDoubleClicked(QAbstractItemView* view, QMouseEvent* event);
  bool ViewKeyPressed(QKeyEvent* event);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // The sizes of the entries that depend on the font.
  void UpdateGrids();
  // The entries of the small-icon and list views take the width of the widest name. Measured
  // once per fill, when one of those views shows the list.
  void NamesChanged();
  void FitNames();

  Platform& platform_;
  ListItemsModel* model_;
  bool namesFitted_ = false;
  std::array<QAbstractItemView*, 4> views_{};
  TViewStyle style_ = vsIcon;
  MouseDownHandler onMouseDown_;
  DblClickHandler onDblClick_;
  Qt::KeyboardModifiers dblClickModifiers_;
  KeyDownHandler onKeyDown_;
};

}  // namespace tandrel
