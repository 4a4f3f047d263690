// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/PlanTableModel.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QStyle>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <utility>

#include "core/FileList.h"
#include "forms/PlanTexts.h"

namespace tandrel {

namespace {

// A row found while the plan was worked out keeps its choice in the final plan only where the
// final plan does the same with it (the memory of the pair may turn a copy into a deletion).
std::string RowKey(const PlanItem& item) {
  std::string key = item.UpperPath;
  // The zero bytes mark where each path ends: without them, "a" with "bc" and "ab" with "c" would
  // give the same key.
  key.append(1, '\0').append(item.LowerPath).append(1, '\0');
  key.append(1, static_cast<char>(item.Action)).append(1, static_cast<char>(item.Direction));
  key.append(1, static_cast<char>(item.Reason)).append(1, item.Guarded ? 'g' : '-');
  return key;
}

// True when either side's path lies under the folder's path on that side; one side is enough,
// since a move can have different paths on the two. The path must be longer than the prefix, so an
// item is never below itself.
bool Below(const PlanItem& folder, const PlanItem& item) {
  if (!folder.Folder) return false;
  const auto starts = [](const std::string& path, const std::string& prefix) {
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
  };
  return starts(item.UpperPath, folder.UpperPath) || starts(item.LowerPath, folder.LowerPath);
}

// A tint over the theme's own background, so that the theme's text stays readable on it, light
// or dark.
QColor ConflictTint() { return QColor(255, 160, 0, 70); }

}  // namespace

PlanTableModel::PlanTableModel(Platform& platform, QObject* parent)
    : QAbstractTableModel(parent), platform_(platform) {}

int PlanTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent is a cell, and cells have no rows under them.
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int PlanTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

PlanDirection PlanTableModel::DirectionAt(std::size_t at) const {
  const PlanItem& item = items_[at];
  // For a conflict this is the user's pick, which is itself Conflict until one is made.
  return item.Direction == PlanDirection::Conflict ? picked_[at] : item.Direction;
}

bool PlanTableModel::EditAgainstDeletion(const PlanItem& item) {
  return item.Reason == PlanReason::GoneFromUpperChangedInLower ||
         item.Reason == PlanReason::GoneFromLowerChangedInUpper;
}

PlanDirection PlanTableModel::KeepDirection(const PlanItem& item) {
  // The changed file is copied back to the side it is gone from: gone from the upper and changed
  // in the lower means lower to upper. Only meaningful where EditAgainstDeletion is true, as every
  // other reason falls to upper to lower.
  return item.Reason == PlanReason::GoneFromUpperChangedInLower ? PlanDirection::LowerToUpper
                                                               : PlanDirection::UpperToLower;
}

PlanDirection PlanTableModel::DeleteDirection(const PlanItem& item) {
  return KeepDirection(item) == PlanDirection::UpperToLower ? PlanDirection::LowerToUpper
                                                            : PlanDirection::UpperToLower;
}

// Works on a copy, so items_ keeps the plan's own direction and action and a pick can be changed
// or taken back later. The direction is settled first because the test for a deletion compares it;
// an unpicked conflict matches neither direction and keeps its action.
PlanItem PlanTableModel::RunItemAt(std::size_t at) const {
  PlanItem item = items_[at];
  item.Direction = DirectionAt(at);
  // Picked the way from the side it was deleted on: deleted on the other side too.
  if (EditAgainstDeletion(item) && item.Direction == DeleteDirection(item))
    item.Action = PlanKind::Delete;
  return item;
}

std::vector<PlanItem> PlanTableModel::RunItems() const {
  std::vector<PlanItem> items;
  items.reserve(items_.size());
  for (std::size_t at = 0; at < items_.size(); ++at) items.push_back(RunItemAt(at));
  return items;
}

QString PlanTableModel::DirectionTextAt(std::size_t at) const {
  QString text = ActionText(RunItemAt(at));
  // The mark tells a direction the user picked from one the plan gave.
  if (items_[at].Direction == PlanDirection::Conflict && picked_[at] != PlanDirection::Conflict)
    text += QStringLiteral("（選択）");
  return text;
}

int PlanTableModel::NextConflict(int row) const {
  const int rows = rowCount();
  for (int step = 1; step <= rows; ++step) {
    // Starting from row 2 of 5, the rows tried are 3, 4, 0, 1 and 2: the starting row comes last,
    // so a lone conflict finds itself again. For -1 the first candidate is row 0. With no rows the
    // loop does not run, so nothing is divided by zero. Conflicts already picked are found too, as
    // IsConflict looks at the plan's direction.
    const int candidate = ((row < 0 ? -1 : row) + step) % rows;
    if (IsConflict(static_cast<std::size_t>(candidate))) return candidate;
  }
  return -1;
}

QString PlanTableModel::RowText(std::size_t row) const {
  const std::size_t at = order_[row];
  const PlanItem& item = items_[at];
  // The path and direction follow the pick, while the reason and the word for a conflict come from
  // the plan's item, so a conflict is still read out as one after a direction is picked.
  QString text = ItemPathText(platform_, RunItemAt(at)) + QStringLiteral("，") +
                 DirectionTextAt(at) + QStringLiteral("，") + ItemReasonText(item);
  if (item.Direction == PlanDirection::Conflict) text += QStringLiteral("，競合");
  if (item.Guarded) text += QStringLiteral("，確かめてから");
  return text;
}

QVariant PlanTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  // The view asks by shown row; everything from here on goes by the item's place in the plan.
  const std::size_t at = order_[row];
  const PlanItem& item = items_[at];
  const bool conflict = item.Direction == PlanDirection::Conflict;
  // Exact bytes, in groups of three: two files of nearly the same size differ here.
  const auto sizeText = [&item](const PlanSide& side) {
    // A side without the file shows an empty cell, which sets it apart from a file of 0 bytes.
    if (!side.Exists) return QString();
    if (item.Folder) return QString::fromUtf8(kFolderLabel);
    return Digits(static_cast<std::uint64_t>(std::max<std::int64_t>(0, side.Size))) +
           QStringLiteral(" バイト");
  };
  const auto timeText = [this](const PlanSide& side) {
    return side.Exists ? QString::fromStdString(TimeText(platform_, side.Time)) : QString();
  };
  switch (role) {
    case Qt::CheckStateRole:
      if (index.column() == kPath) return chosen_[at] ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == kUpperSize || index.column() == kLowerSize)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::DecorationRole:
      if (index.column() != kDirection) return {};
      // Tested before the action, so a guarded deletion shows the warning and not the trash
      // picture.
      if (conflict || item.Guarded)
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
      if (item.Action == PlanKind::Delete)
        return QApplication::style()->standardIcon(QStyle::SP_TrashIcon);
      if (item.Action == PlanKind::Move)
        return QApplication::style()->standardIcon(QStyle::SP_ArrowForward);
      return {};
    case Qt::BackgroundRole:
      if (conflict || item.Guarded) return ConflictTint();
      return {};
    case Qt::AccessibleTextRole:
      if (index.column() == kPath) return RowText(row);
      // The path cell speaks for the whole row; the other cells fall through to their displayed
      // text.
      break;
    case Qt::AccessibleDescriptionRole:
      if (index.column() == kPath && index.row() == noteRow_) return note_;
      return {};
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      break;
    default:
      return {};
  }
  switch (index.column()) {
    case kPath: return ItemPathText(platform_, RunItemAt(at));
    case kDirection: return DirectionTextAt(at);
    case kReason: return ItemReasonText(item);
    case kUpperSize: return sizeText(item.Upper);
    case kUpperTime: return timeText(item.Upper);
    case kLowerSize: return sizeText(item.Lower);
    case kLowerTime: return timeText(item.Lower);
    default: return {};
  }
}

bool PlanTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kPath || role != Qt::CheckStateRole) return false;
  // SetChosen sends the change signals itself, for this row and for the related rows that change
  // with it.
  SetChosen(static_cast<std::size_t>(index.row()),
            static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
  return true;
}

Qt::ItemFlags PlanTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == kPath) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant PlanTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kPath: return QStringLiteral("パス");
    case kDirection: return QStringLiteral("方向");
    case kReason: return QStringLiteral("理由");
    case kUpperSize: return QStringLiteral("上のサイズ");
    case kUpperTime: return QStringLiteral("上の更新日時");
    case kLowerSize: return QStringLiteral("下のサイズ");
    case kLowerTime: return QStringLiteral("下の更新日時");
    default: return {};
  }
}

void PlanTableModel::SortRows() {
  // Starting from the plan's order each time makes ties come out in that order, whatever the table
  // was sorted by before; with no sort column this is already the result.
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  if (sortColumn_ >= 0) {
    // Each column by what it means: paths in the plan's order (which is path order), sizes and
    // times as numbers, the direction and the reason as shown; ties in the plan's order.
    const auto key = [this](std::size_t at) -> std::pair<std::int64_t, QString> {
      const PlanItem& item = items_[at];
      switch (sortColumn_) {
        case kDirection: return {0, DirectionTextAt(at)};
        case kReason: return {0, ItemReasonText(item)};
        // A missing file gets -1, so in ascending order it comes before a file of 0 bytes.
        case kUpperSize: return {item.Upper.Exists ? item.Upper.Size : -1, {}};
        case kLowerSize: return {item.Lower.Exists ? item.Lower.Size : -1, {}};
        case kUpperTime: return {item.Upper.Exists ? static_cast<std::int64_t>(item.Upper.Time) : -1, {}};
        case kLowerTime: return {item.Lower.Exists ? static_cast<std::int64_t>(item.Lower.Time) : -1, {}};
        default: return {static_cast<std::int64_t>(at), {}};
      }
    };
    // The keys are worked out once per item, as building the texts anew in every comparison would
    // be costly.
    std::vector<std::pair<std::int64_t, QString>> keys;
    keys.reserve(items_.size());
    for (std::size_t at = 0; at < items_.size(); ++at) keys.push_back(key(at));
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      // Descending swaps the operands instead of reversing the result, so that equal rows keep the
      // plan's order both ways.
      return sortOrder_ == Qt::AscendingOrder ? keys[a] < keys[b] : keys[b] < keys[a];
    });
  }
  // rowOf_ is the inverse of order_ and must be rebuilt whenever that changes: an order_ of 2, 0,
  // 1 gives a rowOf_ of 1, 2, 0.
  for (std::size_t row = 0; row < order_.size(); ++row) rowOf_[order_[row]] = row;
}

void PlanTableModel::sort(int column, Qt::SortOrder order) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Views keep their selection and current cell in persistent indexes. Qt wants them moved along
  // between the two layout signals, so the item behind each is noted while order_ is still the old
  // one.
  const QModelIndexList before = persistentIndexList();
  std::vector<std::size_t> itemsBefore;
  itemsBefore.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before) itemsBefore.push_back(order_[static_cast<std::size_t>(index.row())]);
  // The note belongs to a row number, which may show another item after the sort.
  noteRow_ = -1;
  sortColumn_ = column;
  sortOrder_ = order;
  SortRows();
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype k = 0; k < before.size(); ++k)
    after << index(static_cast<int>(rowOf_[itemsBefore[static_cast<std::size_t>(k)]]),
                   before[k].column());
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void PlanTableModel::AddRows(const std::vector<PlanItem>& items) {
  for (const PlanItem& item : items) {
    // The five vectors grow together, one entry per item. Both places are taken before items_
    // grows: with 5 items present, the new one has place 5 and is shown in row 5, at the end even
    // of a sorted table.
    order_.push_back(items_.size());
    rowOf_.push_back(items_.size());
    items_.push_back(item);
    // A conflict goes into the run only once the user has picked its direction.
    // Nor does a deletion from a side that looks wiped, nor one without the trash.
    chosen_.push_back(item.Direction != PlanDirection::Conflict && !item.Guarded &&
                      (deletionsAllowed_ || item.Action != PlanKind::Delete));
    picked_.push_back(PlanDirection::Conflict);
  }
}

void PlanTableModel::Append(const std::vector<PlanItem>& items) {
  // An empty batch would give beginInsertRows a last row before the first.
  if (items.empty()) return;
  // Rows found while the plan is worked out come at the end; the whole plan is sorted after.
  const int first = rowCount();
  // The last row is inclusive: 3 items added to 5 rows are rows 5 to 7.
  beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
  AddRows(items);
  endInsertRows();
  emit ChoiceChanged();
}

void PlanTableModel::Replace(const std::vector<PlanItem>& items) {
  // Gathered before the rows are cleared, and found again by key because an item's place may
  // differ in the final plan. Where two rows share a key, emplace keeps the first one's choice.
  std::map<std::string, std::pair<bool, PlanDirection>> choices;
  for (std::size_t at = 0; at < items_.size(); ++at)
    choices.emplace(RowKey(items_[at]), std::pair{chosen_[at], picked_[at]});
  beginResetModel();
  noteRow_ = -1;
  items_.clear();
  chosen_.clear();
  picked_.clear();
  order_.clear();
  rowOf_.clear();
  AddRows(items);
  for (std::size_t at = 0; at < items_.size(); ++at)
    if (const auto found = choices.find(RowKey(items_[at])); found != choices.end()) {
      // Overrides the starting choice AddRows gave; items without a match keep theirs.
      chosen_[at] = found->second.first;
      picked_[at] = found->second.second;
    }
  // Keeps the column the user sorted by. It comes after the picks are restored, because the
  // direction column sorts by a text that depends on them.
  SortRows();
  endResetModel();
  emit ChoiceChanged();
}

void PlanTableModel::ItemChanged(std::size_t at) {
  const int row = static_cast<int>(rowOf_[at]);
  emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

void PlanTableModel::SetNote(int row, const QString& note) {
  noteRow_ = row;
  note_ = note;
}

void PlanTableModel::SetChosen(std::size_t row, bool chosen) {
  // Rows out of range are ignored.
  if (row >= items_.size()) return;
  SetChosenAt(order_[row], chosen);
}

void PlanTableModel::SetChosenAt(std::size_t at, bool chosen) {
  const PlanItem& item = items_[at];
  if (chosen && !deletionsAllowed_ && RunItemAt(at).Action == PlanKind::Delete) {
    // The choice is refused, but the change is still signalled so that a view reads the box again
    // and shows it as it stands.
    ItemChanged(at);
    return;
  }
  chosen_[at] = chosen;
  for (std::size_t other = 0; other < items_.size(); ++other) {
    // What a folder left out holds goes with it; the folders a row kept lies in stay.
    const bool related = chosen ? Below(items_[other], item) : Below(item, items_[other]);
    // Leaving out "a/" also leaves out "a/b/" and "a/b/c.txt". Keeping "a/b/c.txt" again brings
    // back "a/b/" and "a/", but not the other files in them. Only rows whose choice really changes
    // are signalled.
    if (related && chosen_[other] != chosen) {
      chosen_[other] = chosen;
      ItemChanged(other);
    }
  }
  ItemChanged(at);
  // Sent once after all related rows are settled, so that totals taken from it never see half a
  // change.
  emit ChoiceChanged();
}

void PlanTableModel::PickDirection(std::size_t row, PlanDirection direction) {
  if (row >= items_.size()) return;
  const std::size_t at = order_[row];
  // Only a conflict takes a pick; the direction of any other row is the plan's.
  if (items_[at].Direction != PlanDirection::Conflict) return;
  // No deletion without the trash.
  if (!deletionsAllowed_ && EditAgainstDeletion(items_[at]) &&
      direction == DeleteDirection(items_[at]))
    return;
  // Stored before the call below, which judges by RunItemAt whether the row would now delete.
  // Picking Conflict takes the pick back and leaves the row out.
  picked_[at] = direction;
  SetChosenAt(at, direction != PlanDirection::Conflict);
}

void PlanTableModel::SetDeletionsAllowed(bool allowed) {
  // Without a real change nothing is touched; going on would keep again the deletions the user had
  // left out by hand.
  if (allowed == deletionsAllowed_) return;
  deletionsAllowed_ = allowed;
  for (std::size_t at = 0; at < items_.size(); ++at) {
    // Taken before the pick is reset below: afterwards a conflict picked for deletion would no
    // longer count as one.
    const PlanItem item = RunItemAt(at);
    if (item.Action != PlanKind::Delete) continue;
    // A conflict picked for deletion waits for a new pick.
    if (!allowed && items_[at].Direction == PlanDirection::Conflict)
      picked_[at] = PlanDirection::Conflict;
    // When deletions are allowed again, plain ones are kept; guarded ones and conflicts still wait
    // for the user.
    const bool chosen = allowed && items_[at].Direction != PlanDirection::Conflict && !item.Guarded;
    if (chosen_[at] != chosen) {
      chosen_[at] = chosen;
      ItemChanged(at);
    } else if (!allowed && items_[at].Direction == PlanDirection::Conflict) {
      // The row was already left out, but its pick has just been reset, so its direction text must
      // be shown anew.
      ItemChanged(at);
    }
  }
  emit ChoiceChanged();
}

PlanTableModel::Totals PlanTableModel::ChosenTotals() const {
  Totals totals;
  for (std::size_t at = 0; at < items_.size(); ++at) {
    const PlanItem& item = items_[at];
    if (!chosen_[at]) continue;
    // The action as it will run, so a conflict picked for deletion counts as a deletion and not as
    // a copy.
    const PlanKind action = RunItemAt(at).Action;
    if (action == PlanKind::Delete) ++totals.Deletions;
    if (action == PlanKind::Move) ++totals.Moves;
    // Only copied files add to the figures for each way; deletions and moves have their own
    // counts, and a folder has no bytes to copy.
    if (action != PlanKind::Copy || item.Folder) continue;
    const PlanDirection direction = DirectionAt(at);
    // The size comes from the side copied from. A direction that is still Conflict matches neither
    // branch and adds nothing.
    if (direction == PlanDirection::UpperToLower) {
      ++totals.FilesDown;
      totals.BytesDown += static_cast<std::uint64_t>(std::max<std::int64_t>(0, item.Upper.Size));
    } else if (direction == PlanDirection::LowerToUpper) {
      ++totals.FilesUp;
      totals.BytesUp += static_cast<std::uint64_t>(std::max<std::int64_t>(0, item.Lower.Size));
    }
  }
  return totals;
}

}  // namespace tandrel
