// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of "中身を揃える": the plan of a pair of folders as it is worked out (on a thread
// of its own, rows added as they are found, then the whole plan in path order), each row kept
// in the run or left out, a direction picked for a conflict, the totals each way, what the plan
// could not look at or left out, and whether the files replaced go to the trash first. The plan
// is judged by the memory of the pair's last run: deletions and moves have rows of their own, a
// file deleted on one side and changed on the other is kept or deleted, and deletions run only
// with the trash. 実行
// (or Ctrl+Enter) hands the plan over once it is complete; Enter alone runs nothing; キャンセル
// and the close box stop the work. It opens at a size that fits its screen, and a screen
// reader hears each row with its check box, every change of a row, and the totals.
#pragma once

#include <QDialog>
#include <QSize>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/MemoryPlan.h"
#include "core/PairPlan.h"
#include "platform/Platform.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;

namespace tandrel {

class PlanTableModel;
class SpokenNote;

class PlanPreview : public QDialog {
  Q_OBJECT

 public:
  // Starts working out the plan of `request` at once (of the whole pair, or of the folder entry
  // it names).
  // `size` is the size the window had when it last closed (none: a size of its own making);
  // either way no larger than the screen allows.
  PlanPreview(Platform& platform, PlanRequest request, QWidget* owner, QSize size = {});
  ~PlanPreview() override;

  // Whether the plan has been worked out to its end.
  bool Complete() const { return complete_; }
  // The plan as it is to run: the items shown, each conflict with the direction picked for it,
  // and which of them are kept.
  PairPlan PlanToRun() const;
  std::vector<bool> ChosenItems() const;
  bool ToTrash() const;
  // What the plan was asked for (with what is in step gathered), and the memory of the pair it
  // found: for the record after the run.
  const PlanRequest& Request() const { return request_; }
  std::shared_ptr<const MemoryLookup> Lookup() const { return lookup_; }

  PlanTableModel* Model;
  QLabel* UpperFolder;
  QLabel* LowerFolder;
  QLabel* Status;
  QLabel* Excluded;  // what the exclusion left out, above the table (hidden when nothing)
  QLabel* Conflicts;  // how many conflicts wait for a direction (hidden when none)
  QLabel* MemoryNotice;  // the memory set aside, a side that looks wiped (hidden when neither)
  QLabel* NoDeletions;   // why the deletions are not run (hidden while they can be)
  QTableView* Table;
  QPushButton* PickDown;
  QPushButton* PickUp;
  QPushButton* PickKeep;    // a file deleted on one side, changed on the other: copied back
  QPushButton* PickDelete;  // or deleted on the other side too
  QPushButton* NextConflict;
  QLabel* Totals;
  QListWidget* Notices;
  QCheckBox* TrashOption;
  QLabel* TrashReason;
  QPushButton* RunButton;
  QPushButton* CancelButton;

  void done(int result) override;

  // The size the window opens at when none is remembered: its columns' contents shown whole.
  QSize DesignedSize() const;
  // `wanted`, within what the screen under the owner (or the window) has room for.
  QSize FittedSize(QSize wanted) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetColumnWidths();
  void ToggleCurrent();
  void GoToNextConflict();
  void GoToRow(int row);
  // Tells a screen reader `message` at once, and keeps it where the focus is: as the
  // description of the table's current row, or of the focused control.
  void Announce(const QString& message);
  void SetLabelText(QLabel* label, const QString& text);
  void StopWork();
  void Found(const std::vector<PlanItem>& items);
  void Finished(const PairPlan& plan);
  void UpdateTotals();
  void UpdatePickButtons();
  void UpdateTrashOption();
  void UpdateDeletions();
  void PickForCurrent(PlanDirection direction);

  Platform& platform_;
  SpokenNote* spoken_;  // what the table's own states do not tell
  PlanRequest request_;
  PairPlan plan_;  // the final plan's folders and notices
  std::shared_ptr<const MemoryLookup> lookup_ = std::make_shared<MemoryLookup>();
  bool complete_ = false;
  bool upperFixed_ = true;  // whether each folder's drive has a trash
  bool lowerFixed_ = true;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace tandrel
