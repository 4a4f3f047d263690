/*
 * Shows one list of entries in four styles, with a view for each style stacked in one widget and
 * only the current one visible. The views share one model and one selection model, so a change of
 * style keeps the selected entry. Mouse events go to the view first and then to the owning
 * TListView, which corrects the selection and calls the handlers set on it; keys go to the owner
 * first. Cell sizes depend on the font and are worked out again when it changes.
 */
#include "forms/ListViews.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>

#include "forms/Design.h"

namespace tandrel {

namespace {

// A view of one style that tells its owner of presses and double clicks after handling them
// itself: QListView for the icon, small-icon and list styles, QTreeView for the details.
template <class View>
class StyleView : public View {
 public:
  explicit StyleView(TListView* owner) : View(owner), owner_(owner) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    View::mousePressEvent(event);
    owner_->ViewPressed(this, event);
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    View::mouseDoubleClickEvent(event);
    owner_->ViewDoubleClicked(this, event);
  }
  // The owner is asked first, so a key it takes never reaches the view's own navigation or
  // type-ahead search.
  void keyPressEvent(QKeyEvent* event) override {
    if (!owner_->ViewKeyPressed(event)) View::keyPressEvent(event);
  }

 private:
  TListView* owner_;
};
using ListStyleView = StyleView<QListView>;
using ReportStyleView = StyleView<QTreeView>;

// Indexed by TViewStyle, so the order must follow the values of that type.
const char* const kViewNames[] = {"vsIcon", "vsSmallIcon", "vsList", "vsReport"};

void SetUpCommon(QAbstractItemView* view, ListItemsModel* model) {
  view->setModel(model);
  // setModel gives the view a selection model of its own, and Qt does not delete it when another
  // takes its place, so it is deleted here. The comparison guards the shared one. setModel must
  // come first, as it would replace the shared selection again.
  QItemSelectionModel* own = view->selectionModel();
  view->setSelectionModel(model->SelectionModel());
  if (own != model->SelectionModel()) delete own;
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With this policy a right press still arrives as an ordinary mouse press, and so reaches
  // ViewPressed.
  view->setContextMenuPolicy(Qt::PreventContextMenu);
  view->setDragEnabled(false);
  view->setTextElideMode(Qt::ElideRight);
}

}  // namespace

TListView::TListView(Platform& platform, ListItems& items, const QtImageList& smallImages,
                     const QtImageList& largeImages, QWidget* parent)
    : QStackedWidget(parent) {
  model_ = new ListItemsModel(platform, items, smallImages, largeImages, this);

  const int small = smallImages.ImageSize();
  const int large = largeImages.ImageSize();
  for (TViewStyle style : {vsIcon, vsSmallIcon, vsList}) {
    auto* view = new ListStyleView(this);
    SetUpCommon(view, model_);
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
      // Small icons fill a row before the next one starts; the list style fills a column from top
      // to bottom first.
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
  // Needs every view in views_ with its icon size set, so it cannot move above the loop or the
  // details view.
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
  // Asked before the switch, because the old view is hidden by it and loses the focus.
  const bool hadFocus = old->hasFocus();
  style_ = style;
  setCurrentWidget(now);
  setFocusProxy(now);
  if (hadFocus) now->setFocus(Qt::OtherFocusReason);
  const QModelIndex current = SelectionModel()->currentIndex();
  // The selection is shared but each view scrolls on its own, so the current entry may be out of
  // sight in the new one.
  if (current.isValid()) now->scrollTo(current);
}

// Each cell is as wide as the larger of a scaled design width and a number of average characters,
// so big fonts get more room. In the icon style the height holds the icon and two lines of text: a
// 32 pixel icon and 16 pixel lines give 32 + 32 + 10 = 74.
void TListView::UpdateGrids() {
  const QFontMetrics metrics(font());
  const int line = metrics.height();
  auto* icon = static_cast<QListView*>(views_[vsIcon]);
  icon->setGridSize(QSize(std::max(Scaled(95), metrics.averageCharWidth() * 12),
                          icon->iconSize().height() + 2 * line + 10));
  auto* smallIcon = static_cast<QListView*>(views_[vsSmallIcon]);
  smallIcon->setGridSize(QSize(std::max(Scaled(180), metrics.averageCharWidth() * 22),
                               std::max(line, smallIcon->iconSize().height()) + 3));
  auto* list = static_cast<QListView*>(views_[vsList]);
  list->setGridSize(QSize(std::max(Scaled(200), metrics.averageCharWidth() * 26),
                          std::max(line, list->iconSize().height()) + 3));
}

void TListView::changeEvent(QEvent* event) {
  QStackedWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateGrids();
}

// A press anywhere in a row selects the whole row, and one on empty ground clears the selection.
// The handler is called last, so it finds selection and focus already settled.
void TListView::ViewPressed(QAbstractItemView* view, QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const QModelIndex index = view->indexAt(pos);
  QItemSelectionModel* selection = SelectionModel();
  if (index.isValid()) {
    if (!selection->isRowSelected(index.row(), QModelIndex()))
      selection->setCurrentIndex(model_->index(index.row(), ListItemsModel::ColName),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else if (selection->hasSelection()) {
    selection->clearSelection();
  }
  if (!view->hasFocus()) view->setFocus(Qt::MouseFocusReason);
  if (onMouseDown_) {
    // The event counts from the viewport, the handler from this widget. In the details the header
    // lies between them: with a header 24 high, y = 10 becomes 34, plus any frame.
    const QPoint client = view->viewport()->mapTo(this, pos);
    onMouseDown_(event->button(), event->modifiers(), client.x(), client.y());
  }
}

// Qt sends an ordinary press before the double click, so ViewPressed has already set the selection
// when the handler runs.
void TListView::ViewDoubleClicked(QAbstractItemView*, QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onDblClick_) onDblClick_();
}

}  // namespace tandrel

namespace tandrel {

// True means the handler took the key; it is then accepted so that it does not go on to the parent
// widget. Without a handler the view treats the key as usual.
bool TListView::ViewKeyPressed(QKeyEvent* event) {
  if (!onKeyDown_ || !onKeyDown_(event->key(), event->modifiers())) return false;
  event->accept();
  return true;
}

// Gives a screen position for the selected entry, the lower left corner of its name cell, or the
// view's top left corner when nothing is selected. It scrolls first, since an entry out of sight
// has no place in the viewport, and cuts the cell to the visible part.
QPoint TListView::SelectedEntryPoint() const {
  QAbstractItemView* view = CurrentView();
  const int row = Items().Selected();
  if (row < 0) return view->mapToGlobal(QPoint(0, 0));
  const QModelIndex index = model_->index(row, ListItemsModel::ColName);
  view->scrollTo(index);
  const QRect entry = view->visualRect(index).intersected(view->viewport()->rect());
  return view->viewport()->mapToGlobal(entry.bottomLeft());
}

// The views need the name too, because the focus proxy puts the keyboard focus on them and not on
// this widget.
void TListView::SetAccessibleName(const QString& name) {
  setAccessibleName(name);
  for (QAbstractItemView* view : views_) view->setAccessibleName(name);
}

}  // namespace tandrel
