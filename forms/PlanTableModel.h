// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of a plan as the preview's table shows them: each item's path (with the box that
// keeps it in the run), its direction, why it is there, and its size and time on both sides.
// A conflict starts left out, goes into the run only with a direction picked, and stands out
// (a picture and a tint); so does a deletion from a side that looks wiped. Deletions and moves
// have words and pictures of their own, a move showing where it comes from. The rows can be
// shown in the order of any column; the plan itself keeps its own order.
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
  // Shows the rows in the order of `column`; a column below 0 gives back the plan's order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // Rows found while the plan is being worked out, added at the end.
  void Append(const std::vector<PlanItem>& items);
  // The final plan in place of the rows so far; the choices made meanwhile are kept.
  void Replace(const std::vector<PlanItem>& items);

  // Rows below are the rows as shown (sorted or not); the plan's own order is kept apart.
  std::size_t Count() const { return items_.size(); }
  const PlanItem& Item(std::size_t row) const { return items_[order_[row]]; }
  bool IsConflict(std::size_t row) const {
    return Item(row).Direction == PlanDirection::Conflict;
  }
  // A conflict of a file deleted on one side and changed on the other: kept (copied back) or
  // deleted, rather than copied either way.
  static bool EditAgainstDeletion(const PlanItem& item);
  // For such a conflict: the direction that keeps the changed file, and the one that deletes it.
  static PlanDirection KeepDirection(const PlanItem& item);
  static PlanDirection DeleteDirection(const PlanItem& item);
  // The next row after `row` (wrapping round; from the top for -1) that is a conflict, or -1.
  int NextConflict(int row) const;
  // The items as the run is to carry them out, in the plan's order: each conflict with its
  // picked direction.
  std::vector<PlanItem> RunItems() const;
  bool Chosen(std::size_t row) const { return chosen_[order_[row]]; }
  // Keeps a row in the run or leaves it out. A folder left out takes what it holds with it;
  // a row kept keeps the folders it lies in.
  void SetChosen(std::size_t row, bool chosen);
  // Picks the direction of a conflict and keeps it in the run.
  void PickDirection(std::size_t row, PlanDirection direction);
  PlanDirection Picked(std::size_t row) const { return picked_[order_[row]]; }
  // Which items are kept, in the plan's order.
  std::vector<bool> ChosenRows() const { return chosen_; }
  // Deletions go only to the trash: without it, every row that would delete is left out and
  // cannot be kept; with it again, the deletions not guarded are kept as at first.
  void SetDeletionsAllowed(bool allowed);
  bool DeletionsAllowed() const { return deletionsAllowed_; }

  struct Totals {
    std::uint64_t FilesDown = 0, BytesDown = 0;  // upper to lower
    std::uint64_t FilesUp = 0, BytesUp = 0;
    std::uint64_t Deletions = 0;  // files and folders, either side
    std::uint64_t Moves = 0;
  };
  // The files of the rows kept, each way, and their bytes.
  Totals ChosenTotals() const;

  // What a screen reader says of a row: its path, direction and reason, and whether it is a
  // conflict (the check box's state it hears from the cell's state).
  QString RowText(std::size_t row) const;
  // A note a screen reader is to hear of a row (as its check box cell's description), until
  // the next note; empty: none.
  void SetNote(int row, const QString& note);

 signals:
  void ChoiceChanged();

 private:
  // By the item's place in the plan (`at`), not the row shown.
  PlanDirection DirectionAt(std::size_t at) const;
  PlanItem RunItemAt(std::size_t at) const;
  QString DirectionTextAt(std::size_t at) const;
  void SetChosenAt(std::size_t at, bool chosen);
  void ItemChanged(std::size_t at);
  void AddRows(const std::vector<PlanItem>& items);
  // order_ sorted by the column kept in sortColumn_ (the plan's order below 0).
  void SortRows();

  Platform& platform_;
  std::vector<PlanItem> items_;  // in the plan's order, as are the two below
  std::vector<bool> chosen_;
  std::vector<PlanDirection> picked_;  // Conflict while none is picked
  std::vector<std::size_t> order_;     // the item shown in each row
  std::vector<std::size_t> rowOf_;     // the row each item is shown in
  int noteRow_ = -1;
  QString note_;
  int sortColumn_ = -1;
  bool deletionsAllowed_ = true;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace tandrel
