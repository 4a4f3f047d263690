// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ListItemsModel.h"

#include <QGuiApplication>
#include <QPalette>
#include <QIconEngine>
#include <QPainter>

#include <algorithm>

#include "core/FileList.h"
#include "widgets/MarkTexts.h"
#include "widgets/StepPictures.h"
#include "widgets/StepTexts.h"

namespace tandrel {

// Presents the entries of a ListItems to Qt's views and keeps its one selected entry equal to the
// selection the views share. Texts, colours and descriptions are read from the items on request,
// while the pictures are built once in the constructor. Changes to the items arrive through the
// observer methods and leave as Qt signals; the selection travels both ways, and syncing_ keeps
// one direction from setting off the other. The items must outlive the model, whose destructor
// still calls them.
const ListColumn kListColumns[ListItemsModel::ColumnCount] = {
    {"名前", 150, Qt::AlignLeft | Qt::AlignVCenter},
    {"サイズ", 100, Qt::AlignRight | Qt::AlignVCenter},
    {"更新日時", 170, Qt::AlignLeft | Qt::AlignVCenter},
};

namespace {

// Shows the picture of the small list up to its image size, and that of the large list above
// it, so one decoration serves the small-icon, list, details and large-icon views alike.
class SizeChoiceEngine : public QIconEngine {
 public:
  SizeChoiceEngine(QIcon small, QIcon large, int smallSize)
      : small_(std::move(small)), large_(std::move(large)), smallSize_(smallSize) {}

  // The shorter side decides: with a small size of 16, a rectangle of 40 by 16 takes the small
  // picture and one of 32 by 32 the large.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Choose(std::min(rect.width(), rect.height())).paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Choose(std::min(size.width(), size.height())).pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    // The size comes in device pixels, so it is divided by the scale before the choice: 32 by 32
    // at scale 2 counts as 16 and gets the small picture, drawn at double density. A scale of zero
    // or less counts as 1, which avoids a division by zero.
    const qreal ratio = scale > 0 ? scale : 1.0;
    const QSize logical = (QSizeF(size) / ratio).toSize();
    return Choose(std::min(logical.width(), logical.height())).pixmap(logical, ratio, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return QSize(side, side);
  }
  QString iconName() override { return small_.name(); }
  QString key() const override { return QStringLiteral("TandrelSizeChoice"); }
  QIconEngine* clone() const override { return new SizeChoiceEngine(small_, large_, smallSize_); }

 private:
  // Without a large picture the small one serves at every size; a missing small one is not
  // replaced in turn.
  const QIcon& Choose(int side) const {
    return side > smallSize_ && !large_.isNull() ? large_ : small_;
  }
  QIcon small_, large_;
  int smallSize_;
};

}  // namespace

ListItemsModel::ListItemsModel(Platform& platform, ListItems& items,
                               const QtImageList& smallImages, const QtImageList& largeImages,
                               QObject* parent)
    : QAbstractTableModel(parent), platform_(platform), items_(items) {
  // The longer list sets the count, and the position in markIcons_ is the mark number that data()
  // looks up.
  const std::size_t count = std::max(smallImages.Count(), largeImages.Count());
  for (std::size_t i = 0; i < count; ++i) {
    const int n = static_cast<int>(i);
    markIcons_.emplace_back(
        new SizeChoiceEngine(smallImages.Icon(n), largeImages.Icon(n), smallImages.ImageSize()));
  }
  // The step pictures are built on the unmarked folder picture, in the order of the states,
  // because data() uses the state's number as the index.
  const QIcon folder = markIcons_.empty() ? QIcon() : markIcons_[cmNone];
  for (int state = 0; state <= static_cast<int>(StepState::TooDeep); ++state)
    stepIcons_.push_back(StepIcon(folder, static_cast<StepState>(state)));
  selection_ = new QItemSelectionModel(this, this);
  connect(selection_, &QItemSelectionModel::selectionChanged, this,
          &ListItemsModel::ViewSelectionChanged);
  // Registered last, when the icons and selection_ that the observer methods rely on exist.
  items_.SetObserver(this);
}

ListItemsModel::~ListItemsModel() { items_.SetObserver(nullptr); }

int ListItemsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.Count());
}

int ListItemsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QString ListItemsModel::Text(const std::string& bytes) const {
  return QString::fromStdString(platform_.DisplayText(bytes));
}

QVariant ListItemsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(items_.Count())) return {};
  const TListItem& item = items_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case ColName: return Text(item.Caption);
        case ColSize: return Text(std::string(item.SubItem0));
        case ColTime: return Text(std::string(item.SubItem1));
        default: return {};
      }
    case Qt::DecorationRole:
      // A state picture replaces the plain folder only; a folder with another image number keeps
      // that mark's picture.
      if (index.column() == ColName && item.Data == ekFolder && item.ImageIndex == cmNone) {
        const StepState state = items_.Step(static_cast<std::size_t>(index.row())).State;
        if (state != StepState::None) return stepIcons_[static_cast<std::size_t>(state)];
      }
      // An image number below 0 or past the last icon leaves the entry without a picture.
      if (index.column() == ColName && item.ImageIndex >= 0 &&
          static_cast<std::size_t>(item.ImageIndex) < markIcons_.size())
        return markIcons_[static_cast<std::size_t>(item.ImageIndex)];
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(kListColumns[index.column()].alignment);
    case Qt::ForegroundRole:
      // An entry left out of the states is drawn dimmed.
      if (items_.Step(static_cast<std::size_t>(index.row())).Excluded)
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
      return {};
    case Qt::AccessibleDescriptionRole: {
      // The mark in words for a screen reader; a folder entry says it is a folder, and what
      // is known of its namesake folder; an entry left out of the states says so last.
      QString words;
      if (item.Data == ekFolder) {
        const QString state = StepDescription(static_cast<std::size_t>(index.row()));
        const QString label = QString::fromUtf8(kFolderLabel);
        words = state.isEmpty() ? label : label + QStringLiteral("，") + state;
      } else if (const char* text = MarkText(item.ImageIndex)) {
        words = QString::fromUtf8(text);
      }
      // The separator is added only after earlier words: an entry without any reads 除外 alone.
      if (items_.Step(static_cast<std::size_t>(index.row())).Excluded)
        words += words.isEmpty() ? QStringLiteral("除外") : QStringLiteral("，除外");
      if (words.isEmpty()) return {};
      return words;
    }
    case Qt::ToolTipRole:
      if (item.Data == ekFolder) {
        const QString state = StepDescription(static_cast<std::size_t>(index.row()));
        if (!state.isEmpty()) return state;
      }
      return {};
    default:
      return {};
  }
}

QString ListItemsModel::StepDescription(std::size_t row) const {
  const FolderStep& step = items_.Step(row);
  return StepText(step, Text(step.Unreadable));
}

QVariant ListItemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(kListColumns[section].header);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kListColumns[section].alignment);
  return {};
}

Qt::ItemFlags ListItemsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ListItemsModel::ListReset() {
  // Restoring the earlier value, not false, keeps the guard up when the reset happens inside a
  // selection update that is still running.
  const bool wasSyncing = syncing_;
  syncing_ = true;  // the entries' selection was cleared with them
  beginResetModel();
  endResetModel();
  syncing_ = wasSyncing;
}

void ListItemsModel::EntriesChanged() {
  // With no entries the last row would be -1 and its index invalid.
  if (items_.Count() == 0) return;
  emit dataChanged(index(0, ColName), index(static_cast<int>(items_.Count()) - 1, ColumnCount - 1));
}

void ListItemsModel::MarksChanged() {
  if (items_.Count() > 0)
    emit dataChanged(index(0, ColName), index(static_cast<int>(items_.Count()) - 1, ColName),
                     {Qt::DecorationRole, Qt::AccessibleDescriptionRole});
  // Sent even when the list is empty and no dataChanged went out.
  emit MarksRenewed();
}

// `last` is included in the range. The roles are those that data() works out from the entry's
// step.
void ListItemsModel::StepsChanged(std::size_t first, std::size_t last) {
  emit dataChanged(index(static_cast<int>(first), ColName), index(static_cast<int>(last), ColName),
                   {Qt::DecorationRole, Qt::AccessibleDescriptionRole, Qt::ToolTipRole,
                    Qt::ForegroundRole});
}

// Carries the items' selection to the views. A call made while ViewSelectionChanged is storing a
// row returns at once, as the views already show that row.
void ListItemsModel::SelectionChanged() {
  if (syncing_) return;
  syncing_ = true;
  const int row = items_.Selected();
  if (row < 0)
    selection_->clearSelection();
  else
    selection_->setCurrentIndex(index(row, ColName), QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
  syncing_ = false;
}

void ListItemsModel::ViewSelectionChanged() {
  if (syncing_) return;
  const QModelIndexList selected = selection_->selectedIndexes();
  // Selecting a row selects its cells in all columns, so the first index is enough to tell the
  // row; no selection is stored as -1.
  const int row = selected.isEmpty() ? -1 : selected.first().row();
  syncing_ = true;
  items_.SetSelected(row);
  syncing_ = false;
}

}  // namespace tandrel
