// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of a plan as the preview's table shows them: each item's path (with the box that
// keeps it in the run), its direction, why it is there, and its size and time on both sides.
// A conflict starts left out and goes into the run only with a direction picked.
#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

#include "core/PairPlan.h"
#include "platform/Platform.h"

namespace tandrel {

class PlanTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kPath, kDirection, kReason, kUpperSize, kUpperTime, kLowerSize, kLowerTime,
                kColumns };

  explicit PlanTableModel(Platform& platform, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Rows found while the plan is being worked out, added at the end.
  void Append(const std::vector<PlanItem>& items);
  // The final plan in place of the rows so far; the choices made meanwhile are kept.
  void Replace(const std::vector<PlanItem>& items);

  std::size_t Count() const { return items_.size(); }
  const PlanItem& Item(std::size_t row) const { return items_[row]; }
  // The item as the run is to carry it out: a conflict with its picked direction.
  PlanItem RunItem(std::size_t row) const;
  bool Chosen(std::size_t row) const { return chosen_[row]; }
  // Keeps a row in the run or leaves it out. A folder left out takes what it holds with it;
  // a row kept keeps the folders it lies in.
  void SetChosen(std::size_t row, bool chosen);
  // Picks the direction of a conflict and keeps it in the run.
  void PickDirection(std::size_t row, PlanDirection direction);
  PlanDirection Picked(std::size_t row) const { return picked_[row]; }
  std::vector<bool> ChosenRows() const { return chosen_; }

  struct Totals {
    std::uint64_t FilesDown = 0, BytesDown = 0;  // upper to lower
    std::uint64_t FilesUp = 0, BytesUp = 0;
  };
  // The files of the rows kept, each way, and their bytes.
  Totals ChosenTotals() const;

  // What a screen reader says of a row: its path, direction and reason.
  QString RowText(std::size_t row) const;

 signals:
  void ChoiceChanged();

 private:
  PlanDirection DirectionOf(std::size_t row) const;
  void AddRows(const std::vector<PlanItem>& items);
  void RowsChanged(std::size_t first, std::size_t last);

  Platform& platform_;
  std::vector<PlanItem> items_;
  std::vector<bool> chosen_;
  std::vector<PlanDirection> picked_;  // Conflict while none is picked
};

}  // namespace tandrel
