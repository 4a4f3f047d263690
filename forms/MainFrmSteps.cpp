// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's folders in step: after each marking of the lists, every folder entry of
// both lists learns in the background whether its namesake folder holds the same, and shows it
// over its picture as each answer comes; any new fill drops the work at once, and the window
// becoming active again works every state out afresh. And the walk of both panes together, down
// into a folder and its namesake, or up one level.
#include <QEvent>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "core/ExcludeFilter.h"
#include "core/FolderStepWork.h"
#include "forms/ExcludeDialog.h"
#include "forms/MainFrm.h"

namespace tandrel {

namespace {

// The rows of a list's folder entries: they come first, in list order.
FolderStep StepIn(StepState state) {
  FolderStep step;
  step.State = state;
  return step;
}

FolderStep Excluded() {
  FolderStep step;
  step.Excluded = true;
  return step;
}

// Marks the entries of a list that the rules leave out; returns which they are.
std::vector<bool> MarkExcluded(ListItems& items, const ExcludeFilter& rules) {
  std::vector<bool> excluded(items.Count());
  if (!rules.Active()) return excluded;
  for (std::size_t k = 0; k < items.Count(); ++k) {
    excluded[k] = rules.Excludes(items[k].Caption, items[k].Data == ekFolder);
    if (excluded[k]) items.SetStep(k, Excluded());
  }
  return excluded;
}

std::size_t FolderCount(const ListItems& items) {
  std::size_t n = 0;
  while (n < items.Count() && items[n].Data == ekFolder) ++n;
  return n;
}

}  // namespace

void TfrmMain::BuildFolderSteps() {
  for (TListView* list : {ListView1, ListView2}) {
    ListItemsModel* model = list->Model();
    // A fill of either list, whoever makes it, drops the work under way.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { CancelFolderSteps(); });
    connect(model, &ListItemsModel::MarksRenewed, this, [this] { ScheduleFolderSteps(); });
  }
}

void TfrmMain::CancelFolderSteps() {
  stepGeneration_ = 0;
  if (stepWork_) stepWork_->Cancel();
}

void TfrmMain::ScheduleFolderSteps() {
  if (stepsScheduled_ || !platform_.ConcurrentSearches()) return;
  // After the event that marked the lists has ended (both lists are marked by then), so that
  // the marking itself never waits for this.
  stepsScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    stepsScheduled_ = false;
    StartFolderSteps();
  });
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (!isActiveWindow()) {
    lookedAway_ = true;
    return;
  }
  if (!lookedAway_) return;
  lookedAway_ = false;
  // Only the shown folders are watched: what changed deeper while the user was away is seen
  // now. A command running, or a reading of the lists waiting, starts the work again itself.
  if (!closed_ && commandDepth_ == 0 && !ReadingInBackground()) RecheckFolderSteps();
}

void TfrmMain::RecheckFolderSteps() {
  if (!platform_.ConcurrentSearches()) return;
  StartFolderSteps(true);
}

void TfrmMain::ShowRecheckReading(std::uint64_t generation) {
  if (generation == 0 || generation != stepGeneration_) return;
  ListItems& upper = ListView1->Items();
  ListItems& lower = ListView2->Items();
  for (std::size_t k = 0; k < recheckPairs_.size(); ++k) {
    const auto [upperRow, lowerRow] = recheckPairs_[k];
    if (recheckAnswered_[k] || upperRow >= upper.Count() || lowerRow >= lower.Count()) continue;
    upper.SetStep(upperRow, StepIn(StepState::Reading));
    lower.SetStep(lowerRow, StepIn(StepState::Reading));
    upper.NotifyStepsChanged(upperRow, upperRow);
    lower.NotifyStepsChanged(lowerRow, lowerRow);
  }
}

void TfrmMain::StartFolderSteps(bool keepShown) {
  CancelFolderSteps();
  recheckPairs_.clear();
  recheckAnswered_.clear();
  ListItems& upper = ListView1->Items();
  ListItems& lower = ListView2->Items();
  FolderStepRequest request;
  request.UpperFolder = PanelFolder(0);
  request.LowerFolder = PanelFolder(1);
  // The entries left out are drawn so and get no state.
  const bool wasExcluding = excludeRules_ && excludeRules_->Active();
  excludeRules_ = std::make_shared<ExcludeFilter>(platform_, exclude_, request.UpperFolder,
                                                  request.LowerFolder);
  // Where entries were or are left out, every entry's state is set afresh; a recheck keeps
  // what is shown and sets afresh only the entries whose being left out changed.
  const bool anyExcluded = wasExcluding || excludeRules_->Active();
  // What a recheck showed, so that only the entries whose state changes are drawn again.
  std::vector<FolderStep> shown[2];
  for (ListItems* items : {&upper, &lower}) {
    const std::size_t rows = anyExcluded ? items->Count() : FolderCount(*items);
    for (std::size_t k = 0; keepShown && k < rows; ++k)
      shown[items == &lower ? 1 : 0].push_back(items->Step(k));
  }
  std::vector<bool> wasOut[2];
  for (ListItems* items : {&upper, &lower}) {
    std::vector<bool>& out = wasOut[items == &lower ? 1 : 0];
    out.resize(items->Count());
    for (std::size_t k = 0; anyExcluded && k < items->Count(); ++k) {
      out[k] = items->Step(k).Excluded;
      if (!keepShown) items->SetStep(k, {});
    }
  }
  const std::vector<bool> upperOut = MarkExcluded(upper, *excludeRules_);
  const std::vector<bool> lowerOut = MarkExcluded(lower, *excludeRules_);
  if (keepShown)
    for (ListItems* items : {&upper, &lower}) {
      const std::vector<bool>& out = items == &lower ? lowerOut : upperOut;
      const std::vector<bool>& was = wasOut[items == &lower ? 1 : 0];
      for (std::size_t k = 0; k < items->Count(); ++k)
        if (was[k] && !out[k]) items->SetStep(k, {});
    }
  TopFolders top = PairTopFolders(upper, lower);
  for (const std::uint32_t row : top.UpperAlone)
    if (!upperOut[row]) upper.SetStep(row, StepIn(StepState::OnlyHere));
  for (const std::uint32_t row : top.LowerAlone)
    if (!lowerOut[row]) lower.SetStep(row, StepIn(StepState::OnlyHere));
  std::erase_if(top.Pairs, [&](const FolderPair& pair) {
    if (!upperOut[pair.UpperRow] && !lowerOut[pair.LowerRow]) return false;
    upper.SetStep(pair.UpperRow, Excluded());
    lower.SetStep(pair.LowerRow, Excluded());
    return true;
  });
  for (const FolderPair& pair : top.Pairs) {
    // A recheck shows the state known until the fresh one comes.
    const bool known = keepShown && upper.Step(pair.UpperRow).State != StepState::None &&
                       lower.Step(pair.LowerRow).State != StepState::None;
    if (known) {
      recheckPairs_.emplace_back(pair.UpperRow, pair.LowerRow);
      continue;
    }
    upper.SetStep(pair.UpperRow, StepIn(StepState::Reading));
    lower.SetStep(pair.LowerRow, StepIn(StepState::Reading));
  }
  recheckAnswered_.assign(recheckPairs_.size(), false);
  for (ListItems* items : {&upper, &lower}) {
    const std::size_t changed = anyExcluded ? items->Count() : FolderCount(*items);
    if (!keepShown) {
      if (changed) items->NotifyStepsChanged(0, changed - 1);
      continue;
    }
    const std::vector<FolderStep>& before = shown[items == &lower ? 1 : 0];
    for (std::size_t k = 0; k < changed && k < before.size(); ++k)
      if (!(items->Step(k) == before[k])) items->NotifyStepsChanged(k, k);
  }
  if (top.Pairs.empty()) return;

  request.Pairs = std::move(top.Pairs);
  request.Exclude = excludeRules_;
  request.LocalOffset = ListsLocalOffset();
  // The time steps of the two folders' file systems (FAT keeps 2 seconds), asked once here
  // rather than for every folder below on the work's threads.
  const FileTime upperStep = platform_.WriteTimeStep(request.UpperFolder);
  const FileTime lowerStep = platform_.WriteTimeStep(request.LowerFolder);
  request.TimeStep = [upperFolder = request.UpperFolder, upperStep,
                      lowerStep](const std::string& folder) {
    return !upperFolder.empty() && folder.compare(0, upperFolder.size(), upperFolder) == 0
               ? upperStep
               : lowerStep;
  };
  if (!stepWork_) stepWork_ = std::make_unique<FolderStepWork>(platform_);
  stepGeneration_ = stepWork_->Start(
      std::move(request), [this](std::uint64_t generation, const FolderStepResult& result) {
        // On a worker thread: the answer goes to the window's thread (dropped with the window).
        QMetaObject::invokeMethod(
            this, [this, generation, result] { ApplyFolderStep(generation, result); },
            Qt::QueuedConnection);
      });
  if (!recheckPairs_.empty())
    QTimer::singleShot(kRecheckGraceMs, this,
                       [this, generation = stepGeneration_] { ShowRecheckReading(generation); });
}

FileTime TfrmMain::ListsLocalOffset() const {
  constexpr FileTime kReference = kFileTimeTicksPerSecond * 86400 * 365 * 400;
  return platform_.FileTimeToLocalFileTime(kReference) - kReference;
}

void TfrmMain::SetExclude(const ExcludeSettings& exclude) {
  exclude_ = exclude;
  if (platform_.ConcurrentSearches()) StartFolderSteps();
}

void TfrmMain::M_V_ExcludeClick(QObject*) {
  // Counted over both lists as they are shown, against the pair's folders.
  auto counter = [this](const ExcludeSettings& settings) {
    const ExcludeFilter rules(platform_, settings, PanelFolder(0), PanelFolder(1));
    return CountExcluded(rules, ListView1->Items(), ListView2->Items());
  };
  auto* dialog = new ExcludeDialog(exclude_, counter, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] { SetExclude(dialog->Settings()); });
  dialog->open();
}

void TfrmMain::ApplyFolderStep(std::uint64_t generation, const FolderStepResult& result) {
  if (generation == 0 || generation != stepGeneration_) return;
  ListItems& upper = ListView1->Items();
  ListItems& lower = ListView2->Items();
  if (result.UpperRow >= upper.Count() || result.LowerRow >= lower.Count()) return;
  // The pairs of a recheck are in the order of their upper rows.
  const auto answered = std::lower_bound(
      recheckPairs_.begin(), recheckPairs_.end(), result.UpperRow,
      [](const std::pair<std::uint32_t, std::uint32_t>& pair, std::uint32_t row) {
        return pair.first < row;
      });
  if (answered != recheckPairs_.end() && answered->first == result.UpperRow)
    recheckAnswered_[static_cast<std::size_t>(answered - recheckPairs_.begin())] = true;
  // A state that stayed as it was is not drawn again.
  if (upper.Step(result.UpperRow) == result.Step && lower.Step(result.LowerRow) == result.Step)
    return;
  upper.SetStep(result.UpperRow, result.Step);
  lower.SetStep(result.LowerRow, result.Step);
  // Only the two entries are drawn again.
  upper.NotifyStepsChanged(result.UpperRow, result.UpperRow);
  lower.NotifyStepsChanged(result.LowerRow, result.LowerRow);
}

void TfrmMain::ListViewDblClickBoth(QObject* Sender) {
  const bool upper = Sender == ListView1;
  TListView* list = upper ? ListView1 : ListView2;
  TListView* other = upper ? ListView2 : ListView1;
  const int selected = list->Items().Selected();
  const TListItem* entry = list->Items().SelectedItem();
  if (!entry || entry->Data != ekFolder) return;
  int namesake = -1;
  for (const FolderPair& pair : PairTopFolders(ListView1->Items(), ListView2->Items()).Pairs)
    if (static_cast<int>(upper ? pair.UpperRow : pair.LowerRow) == selected)
      namesake = static_cast<int>(upper ? pair.LowerRow : pair.UpperRow);
  const std::string namesakeCaption =
      namesake >= 0 ? std::string(other->Items()[static_cast<std::size_t>(namesake)].Caption)
                    : std::string();

  const int panel = upper ? 0 : 1;
  const std::string before = PanelFolder(panel);
  ListViewDblClick(list);
  if (namesake < 0 || PanelFolder(panel) == before) return;  // no namesake, or no descent
  // The other list was only marked again, so its entry is where it was; it is selected as a
  // click would select it, and descended into as a double click would.
  ListItems& otherItems = other->Items();
  if (static_cast<std::size_t>(namesake) >= otherItems.Count() ||
      otherItems[static_cast<std::size_t>(namesake)].Caption != namesakeCaption)
    return;
  otherItems.SetSelected(namesake);
  ListViewDblClick(other);
}

void TfrmMain::GoUpBoth() {
  for (TTreeView* tree : {TreeView1, TreeView2}) {
    TreeNodes& nodes = tree->Items();
    TTreeNode* node = nodes.Selected();
    if (node && node->Parent()) nodes.Select(node->Parent());
  }
}

}  // namespace tandrel
