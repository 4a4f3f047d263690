// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of "中身を揃える": the plan of a pair of folders as it is worked out (on a thread
// of its own, rows added as they are found, then the whole plan in path order), each row kept
// in the run or left out, a direction picked for a conflict, the totals each way, what the plan
// could not look at, and whether the files replaced go to the trash first. 実行 hands the plan
// over once it is complete; キャンセル and the close box stop the work.
#pragma once

#include <QDialog>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/PairPlan.h"
#include "platform/Platform.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

namespace tandrel {

class PlanTableModel;

class PlanPreview : public QDialog {
  Q_OBJECT

 public:
  // Starts working out the plan of `request` at once (of the whole pair, or of the folder entry
  // it names).
  PlanPreview(Platform& platform, PlanRequest request, QWidget* owner);
  ~PlanPreview() override;

  // Whether the plan has been worked out to its end.
  bool Complete() const { return complete_; }
  // The plan as it is to run: the items shown, each conflict with the direction picked for it,
  // and which of them are kept.
  PairPlan PlanToRun() const;
  std::vector<bool> ChosenItems() const;
  bool ToTrash() const;

  PlanTableModel* Model;
  QLabel* UpperFolder;
  QLabel* LowerFolder;
  QLabel* Status;
  QTableView* Table;
  QPushButton* PickDown;
  QPushButton* PickUp;
  QLabel* Totals;
  QListWidget* Notices;
  QCheckBox* TrashOption;
  QLabel* TrashReason;
  QPushButton* RunButton;
  QPushButton* CancelButton;

  void done(int result) override;

 private:
  void StopWork();
  void Found(const std::vector<PlanItem>& items);
  void Finished(const PairPlan& plan);
  void UpdateTotals();
  void UpdatePickButtons();
  void UpdateTrashOption();
  void PickForCurrent(PlanDirection direction);

  Platform& platform_;
  PlanRequest request_;
  PairPlan plan_;  // the final plan's folders and notices
  bool complete_ = false;
  bool upperFixed_ = true;  // whether each folder's drive has a trash
  bool lowerFixed_ = true;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace tandrel
