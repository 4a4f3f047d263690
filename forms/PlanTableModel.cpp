// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/PlanTableModel.h"

#include <map>
#include <string>
#include <utility>

#include "core/FileList.h"
#include "forms/PlanTexts.h"

namespace tandrel {

namespace {

std::string RowKey(const PlanItem& item) { return item.UpperPath + '\0' + item.LowerPath; }

bool Below(const PlanItem& folder, const PlanItem& item) {
  if (!folder.Folder) return false;
  const auto starts = [](const std::string& path, const std::string& prefix) {
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
  };
  return starts(item.UpperPath, folder.UpperPath) || starts(item.LowerPath, folder.LowerPath);
}

}  // namespace

PlanTableModel::PlanTableModel(Platform& platform, QObject* parent)
    : QAbstractTableModel(parent), platform_(platform) {}

int PlanTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int PlanTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

PlanDirection PlanTableModel::DirectionOf(std::size_t row) const {
  const PlanItem& item = items_[row];
  return item.Direction == PlanDirection::Conflict ? picked_[row] : item.Direction;
}

PlanItem PlanTableModel::RunItem(std::size_t row) const {
  PlanItem item = items_[row];
  item.Direction = DirectionOf(row);
  return item;
}

QString PlanTableModel::RowText(std::size_t row) const {
  const PlanItem& item = items_[row];
  QString direction = DirectionText(DirectionOf(row));
  if (item.Direction == PlanDirection::Conflict && picked_[row] != PlanDirection::Conflict)
    direction += QStringLiteral("（選択）");
  return QString::fromStdString(platform_.DisplayText(RunItem(row).Path())) +
         QStringLiteral("，") + direction + QStringLiteral("，") + ReasonText(item.Reason);
}

QVariant PlanTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto row = static_cast<std::size_t>(index.row());
  const PlanItem& item = items_[row];
  const auto sizeText = [&item](const PlanSide& side) {
    if (!side.Exists) return QString();
    return item.Folder ? QString::fromUtf8(kFolderLabel)
                       : QString::fromStdString(SizeText(side.Size));
  };
  const auto timeText = [this](const PlanSide& side) {
    return side.Exists ? QString::fromStdString(TimeText(platform_, side.Time)) : QString();
  };
  if (role == Qt::CheckStateRole && index.column() == kPath)
    return chosen_[row] ? Qt::Checked : Qt::Unchecked;
  if (role == Qt::TextAlignmentRole &&
      (index.column() == kUpperSize || index.column() == kLowerSize))
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  if (role == Qt::AccessibleTextRole && index.column() == kPath) return RowText(row);
  if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
    return {};
  switch (index.column()) {
    case kPath: return QString::fromStdString(platform_.DisplayText(RunItem(row).Path()));
    case kDirection: {
      QString text = DirectionText(DirectionOf(row));
      if (item.Direction == PlanDirection::Conflict && picked_[row] != PlanDirection::Conflict)
        text += QStringLiteral("（選択）");
      return text;
    }
    case kReason: return ReasonText(item.Reason);
    case kUpperSize: return sizeText(item.Upper);
    case kUpperTime: return timeText(item.Upper);
    case kLowerSize: return sizeText(item.Lower);
    case kLowerTime: return timeText(item.Lower);
    default: return {};
  }
}

bool PlanTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kPath || role != Qt::CheckStateRole) return false;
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

void PlanTableModel::AddRows(const std::vector<PlanItem>& items) {
  for (const PlanItem& item : items) {
    items_.push_back(item);
    // A conflict goes into the run only once the user has picked its direction.
    chosen_.push_back(item.Direction != PlanDirection::Conflict);
    picked_.push_back(PlanDirection::Conflict);
  }
}

void PlanTableModel::Append(const std::vector<PlanItem>& items) {
  if (items.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
  AddRows(items);
  endInsertRows();
  emit ChoiceChanged();
}

void PlanTableModel::Replace(const std::vector<PlanItem>& items) {
  std::map<std::string, std::pair<bool, PlanDirection>> choices;
  for (std::size_t row = 0; row < items_.size(); ++row)
    choices.emplace(RowKey(items_[row]), std::pair{chosen_[row], picked_[row]});
  beginResetModel();
  items_.clear();
  chosen_.clear();
  picked_.clear();
  AddRows(items);
  for (std::size_t row = 0; row < items_.size(); ++row)
    if (const auto found = choices.find(RowKey(items_[row])); found != choices.end()) {
      chosen_[row] = found->second.first;
      picked_[row] = found->second.second;
    }
  endResetModel();
  emit ChoiceChanged();
}

void PlanTableModel::RowsChanged(std::size_t first, std::size_t last) {
  emit dataChanged(index(static_cast<int>(first), 0),
                   index(static_cast<int>(last), kColumns - 1));
}

void PlanTableModel::SetChosen(std::size_t row, bool chosen) {
  if (row >= items_.size()) return;
  const PlanItem& item = items_[row];
  chosen_[row] = chosen;
  for (std::size_t other = 0; other < items_.size(); ++other) {
    // What a folder left out holds goes with it; the folders a row kept lies in stay.
    const bool related = chosen ? Below(items_[other], item) : Below(item, items_[other]);
    if (related && chosen_[other] != chosen) {
      chosen_[other] = chosen;
      RowsChanged(other, other);
    }
  }
  RowsChanged(row, row);
  emit ChoiceChanged();
}

void PlanTableModel::PickDirection(std::size_t row, PlanDirection direction) {
  if (row >= items_.size() || items_[row].Direction != PlanDirection::Conflict) return;
  picked_[row] = direction;
  SetChosen(row, direction != PlanDirection::Conflict);
}

PlanTableModel::Totals PlanTableModel::ChosenTotals() const {
  Totals totals;
  for (std::size_t row = 0; row < items_.size(); ++row) {
    const PlanItem& item = items_[row];
    if (!chosen_[row] || item.Folder) continue;
    const PlanDirection direction = DirectionOf(row);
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
