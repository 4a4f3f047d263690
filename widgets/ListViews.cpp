// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ListViews.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>

#include "widgets/Design.h"
#include "widgets/EntryDelegate.h"
#include "widgets/EntryViews.h"
#include "widgets/ListAccessible.h"
#include "widgets/NameWidths.h"

namespace tandrel {

namespace {

// A view of one style that tells its owner of presses and double clicks after handling them
// itself: a list view for the icon, small-icon and list styles, a tree view for the details.
template <class View>
class StyleView : public View {
 public:
  explicit StyleView(TListView* owner) : View(owner), owner_(owner) {}

  QStyleOptionViewItem ItemOption() const {
    QStyleOptionViewItem option;
    this->initViewItemOption(&option);
    return option;
  }
  void Relayout() { this->scheduleDelayedItemsLayout(); }

 protected:
  // The view acts first, so ViewPressed finds the selection as Qt left it and can complete it.
  void mousePressEvent(QMouseEvent* event) override {
    View::mousePressEvent(event);
    owner_->ViewPressed(this, event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    View::mouseDoubleClickEvent(event);
    owner_->ViewDoubleClicked(this, event);
  }
  // Keys go the other way round: the owner is asked first, and a key it takes does not reach the
  // view.
  void keyPressEvent(QKeyEvent* event) override {
    if (!owner_->ViewKeyPressed(event)) View::keyPressEvent(event);
  }

 private:
  TListView* owner_;
};
using ListStyleView = StyleView<EntryListView>;
using ReportStyleView = StyleView<EntryDetailsView>;

// The large-icon view: an entry that is selected or under the pointer shows its whole name,
// drawn after every entry so that it lies over the entries below, as the names of a desktop's
// icon view do.
class IconStyleView : public ListStyleView {
 public:
  explicit IconStyleView(TListView* owner) : ListStyleView(owner) {
    delegate_ = new IconEntryDelegate(this);
    delegate_->SetShowsWhole([this](const QModelIndex& index) { return ShowsWhole(index); });
    setItemDelegate(delegate_);
    // Mouse tracking makes move events arrive with no button held, which the hover in
    // viewportEvent depends on.
    viewport()->setMouseTracking(true);
  }

  IconEntryDelegate* Delegate() const { return delegate_; }

  // The entry's drawing options as the view paints it now.
  QStyleOptionViewItem EntryOption(const QModelIndex& index) const {
    QStyleOptionViewItem option = ItemOption();
    option.rect = visualRect(index);
    // These three bits are worked out anew for this entry, since the base option describes the
    // view as a whole.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected | QStyle::State_MouseOver);
    if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
    if (hasFocus() && currentIndex() == index) option.state |= QStyle::State_HasFocus;
    if (index == hovered_) option.state |= QStyle::State_MouseOver;
    return option;
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    ListStyleView::paintEvent(event);
    QPainter painter(viewport());
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    QModelIndexList whole;
    // A selected row brings one index per column; the model column's is kept, so a name is drawn
    // once.
    for (const QModelIndex& index : selected)
      if (index.column() == modelColumn()) whole << index;
    // The entry under the pointer goes first, so that a selected name is drawn after it and lies
    // on top where the two overlap.
    if (hovered_.isValid() && !whole.contains(hovered_)) whole.prepend(hovered_);
    for (const QModelIndex& index : whole) {
      const QStyleOptionViewItem option = EntryOption(index);
      if (delegate_->LabelOverflows(option, index)) delegate_->PaintLabel(&painter, option, index);
    }
  }
  bool viewportEvent(QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
        SetHovered(indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
      case QEvent::Leave:
        SetHovered(QModelIndex());
        break;
      default:
        break;
    }
    return ListStyleView::viewportEvent(event);
  }
  // A whole name reaches beyond its entry: the entries it covered are drawn again.
  void selectionChanged(const QItemSelection& selected, const QItemSelection& old) override {
    ListStyleView::selectionChanged(selected, old);
    viewport()->update();
  }
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    ListStyleView::currentChanged(current, previous);
    viewport()->update();
  }
  void focusInEvent(QFocusEvent* event) override {
    ListStyleView::focusInEvent(event);
    viewport()->update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    ListStyleView::focusOutEvent(event);
    viewport()->update();
  }

 private:
  bool ShowsWhole(const QModelIndex& index) const {
    return index == hovered_ || selectionModel()->isSelected(index);
  }
  void SetHovered(const QModelIndex& index) {
    if (index == hovered_) return;
    hovered_ = index;
    viewport()->update();
  }

  IconEntryDelegate* delegate_;
  // Persistent, so it becomes invalid when the model is reset instead of pointing at whatever
  // entry takes the row.
  QPersistentModelIndex hovered_;
};

// Indexed by TViewStyle, so the order must follow that enumeration.
const char* const kViewNames[] = {"vsIcon", "vsSmallIcon", "vsList", "vsReport"};

// setModel gives the view a selection model of its own, which setSelectionModel replaces but does
// not delete; it is removed here so that one selection serves the four views. The model has to be
// set first, because Qt refuses a selection model that works on another model.
void SetUpCommon(QAbstractItemView* view, ListItemsModel* model) {
  view->setModel(model);
  QItemSelectionModel* own = view->selectionModel();
  view->setSelectionModel(model->SelectionModel());
  if (own != model->SelectionModel()) delete own;
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Right presses then reach mousePressEvent and so the owner's press callback, with no menu
  // handling by Qt or the parent widget.
  view->setContextMenuPolicy(Qt::PreventContextMenu);
  view->setDragEnabled(false);
  view->setTextElideMode(Qt::ElideRight);
}

}  // namespace

TListView::TListView(Platform& platform, ListItems& items, const QtImageList& smallImages,
                     const QtImageList& largeImages, QWidget* parent)
    : QStackedWidget(parent), platform_(platform) {
  InstallListAccessibility();
  model_ = new ListItemsModel(platform, items, smallImages, largeImages, this);

  const int small = smallImages.ImageSize();
  const int large = largeImages.ImageSize();
  for (TViewStyle style : {vsIcon, vsSmallIcon, vsList}) {
    ListStyleView* view = style == vsIcon ? new IconStyleView(this) : new ListStyleView(this);
    SetUpCommon(view, model_);
    // The icon view brings its own delegate; the other two get an EntryDelegate, which FitNames
    // counts on when it casts.
    if (style != vsIcon) view->setItemDelegate(new EntryDelegate(view));
    view->setUniformItemSizes(true);
    view->setMovement(QListView::Static);
    view->setResizeMode(QListView::Adjust);
    view->setWrapping(true);
    if (style == vsIcon) {
      view->setViewMode(QListView::IconMode);
      view->setFlow(QListView::LeftToRight);
      view->setIconSize(QSize(large, large));
      view->setWordWrap(true);
    } else {
      view->setViewMode(QListView::ListMode);
      view->setFlow(style == vsSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
      view->setIconSize(QSize(small, small));
    }
    view->setObjectName(QLatin1String(kViewNames[style]));
    views_[style] = view;
  }
  auto* report = new ReportStyleView(this);
  SetUpCommon(report, model_);
  report->setRootIsDecorated(false);
  report->setItemsExpandable(false);
  report->setExpandsOnDoubleClick(false);
  report->setUniformRowHeights(true);
  report->setAllColumnsShowFocus(true);
  report->setIconSize(QSize(small, small));
  report->setSortingEnabled(false);
  report->header()->setStretchLastSection(false);
  report->header()->setSectionsMovable(false);
  for (int c = 0; c < ListItemsModel::ColumnCount; ++c)
    report->header()->resizeSection(c, Scaled(kListColumns[c].designWidth));
  report->setObjectName(QLatin1String(kViewNames[vsReport]));
  views_[vsReport] = report;

  for (QAbstractItemView* view : views_) addWidget(view);
  // After the views' own handling of the reset, so that their new layout uses the new sizes.
  connect(model_, &QAbstractItemModel::modelReset, this, &TListView::NamesChanged);
  // Needs all four views and the delegates in place, as it reaches into the icon view and, through
  // NamesChanged, possibly the other two.
  UpdateGrids();
  setCurrentWidget(views_[style_]);
  setFocusProxy(views_[style_]);
  setFocusPolicy(Qt::StrongFocus);
}

TListView::~TListView() = default;

QTreeView* TListView::ReportView() const { return static_cast<QTreeView*>(views_[vsReport]); }

void TListView::SetViewStyle(TViewStyle style) {
  if (style == style_) return;
  QAbstractItemView* old = views_[style_];
  QAbstractItemView* now = views_[style];
  // Read before the switch, since hiding the old view takes the focus from it.
  const bool hadFocus = old->hasFocus();
  style_ = style;
  // Names are measured when a style that needs it comes up, so long lists shown as icons or
  // details are spared the work.
  if (!namesFitted_ && (style == vsSmallIcon || style == vsList)) FitNames();
  setCurrentWidget(now);
  setFocusProxy(now);
  if (hadFocus) now->setFocus(Qt::OtherFocusReason);
  const QModelIndex current = SelectionModel()->currentIndex();
  // The views share the current entry but not the scroll position.
  if (current.isValid()) now->scrollTo(current);
}

void TListView::UpdateGrids() {
  auto* icon = static_cast<IconStyleView*>(views_[vsIcon]);
  const QFontMetrics metrics(icon->font());
  // A cell is at least 95 design pixels or twelve average characters wide: where 95 stays
  // unscaled, characters of 7 pixels give 95 and those of 9 give 108. The entry is 5 narrower and
  // lower than its cell, which leaves the gap.
  const int width = std::max(Scaled(95), metrics.averageCharWidth() * 12);
  const int height = IconEntryDelegate::EntryHeight(icon->font(), icon->iconSize().height());
  icon->Delegate()->SetEntrySize(QSize(width - Scaled(5), height));
  icon->setGridSize(QSize(width, height + Scaled(5)));
  icon->Relayout();
  NamesChanged();
}

// Drops the old measurement and measures again at once only if the result is on the screen;
// otherwise SetViewStyle does it later.
void TListView::NamesChanged() {
  namesFitted_ = false;
  if (style_ == vsSmallIcon || style_ == vsList) FitNames();
}

void TListView::FitNames() {
  namesFitted_ = true;
  auto* first = static_cast<ListStyleView*>(views_[vsSmallIcon]);
  // One measurement, made with the small-icon view's font, sizes both views.
  NameWidths widths(first->font());
  const NameWidths::Widest widest = widths.Measure(Items(), platform_);
  for (TViewStyle style : {vsSmallIcon, vsList}) {
    auto* view = static_cast<ListStyleView*>(views_[style]);
    auto* delegate = static_cast<EntryDelegate*>(view->itemDelegate());
    // The taller of text and picture plus 3: a font height of 18 and a picture of 16 give 21.
    const int line = std::max(view->fontMetrics().height(), view->iconSize().height()) + 3;
    QSize size(Scaled(60), line);
    if (widest.row >= 0) {
      QStyleOptionViewItem option = view->ItemOption();
      size = delegate->NaturalSize(option, model_->index(widest.row, ListItemsModel::ColName));
      // The sums of character widths may lie above the widest name as drawn.
      size.rwidth() += std::max(0, widest.width - widest.drawn);
    }
    delegate->SetEntrySize(size);
    view->setGridSize(QSize(size.width() + Scaled(10), std::max(line, size.height())));
    view->Relayout();
  }
}

void TListView::changeEvent(QEvent* event) {
  QStackedWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateGrids();
}

void TListView::ViewPressed(QAbstractItemView* view, QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = view->indexAt(pos);
  QItemSelectionModel* selection = SelectionModel();
  if (index.isValid()) {
    // A press selects its entry whichever button it came from; a row already selected is left
    // alone, so no second change is signalled.
    if (!selection->isRowSelected(index.row(), QModelIndex()))
      selection->setCurrentIndex(model_->index(index.row(), ListItemsModel::ColName),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else if (selection->hasSelection()) {
    selection->clearSelection();
  }
  if (!view->hasFocus()) view->setFocus(Qt::MouseFocusReason);
  if (onMouseDown_) {
    // The event counts from the viewport, the callback from this widget; in the details style the
    // header lies between the two. The selection and the focus are settled before the call.
    const QPoint client = view->viewport()->mapTo(this, pos);
    onMouseDown_(event->button(), event->modifiers(), client.x(), client.y());
  }
}

void TListView::ViewDoubleClicked(QAbstractItemView*, QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !onDblClick_) return;
  // Held for the duration of the callback alone, so that it can ask which keys were down.
  dblClickModifiers_ = event->modifiers();
  onDblClick_();
  dblClickModifiers_ = {};
}

}  // namespace tandrel

namespace tandrel {

bool TListView::ViewKeyPressed(QKeyEvent* event) {
  // False hands the key back to the view, as when no callback is set or the callback declines it.
  if (!onKeyDown_ || !onKeyDown_(event->key(), event->modifiers())) return false;
  event->accept();
  return true;
}

QPoint TListView::SelectedEntryPoint() const {
  QAbstractItemView* view = CurrentView();
  const int row = Items().Selected();
  if (row < 0) return view->mapToGlobal(QPoint(0, 0));
  const QModelIndex index = model_->index(row, ListItemsModel::ColName);
  // Scrolling comes first because visualRect follows the scroll position. Cutting to the viewport
  // keeps the point inside it: an entry spanning 180 to 219 in a viewport 200 high gives 199.
  view->scrollTo(index);
  const QRect entry = view->visualRect(index).intersected(view->viewport()->rect());
  return view->viewport()->mapToGlobal(entry.bottomLeft());
}

// Asks the icon view even while another style is shown. EntryOption supplies the entry's present
// state, so the label follows whether it is selected or under the pointer.
QStringList TListView::IconLabel(int row) const {
  auto* icon = static_cast<IconStyleView*>(views_[vsIcon]);
  const QModelIndex index = model_->index(row, ListItemsModel::ColName);
  return icon->Delegate()->Label(icon->EntryOption(index), index);
}

QRect TListView::IconLabelRect(int row) const {
  auto* icon = static_cast<IconStyleView*>(views_[vsIcon]);
  const QModelIndex index = model_->index(row, ListItemsModel::ColName);
  return icon->Delegate()->LabelRect(icon->EntryOption(index), index);
}

// Every view gets the name, since any of them may be the one on the screen and SetViewStyle passes
// none on.
void TListView::SetAccessibleName(const QString& name) {
  setAccessibleName(name);
  for (QAbstractItemView* view : views_) view->setAccessibleName(name);
}

}  // namespace tandrel
