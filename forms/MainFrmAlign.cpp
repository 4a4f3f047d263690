// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's way of bringing a pair in step: the folder menu of a folder entry, the File
// menu's two commands, the preview of the plan, the run with its progress and closing box, and
// the undo of the last run.
#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QTimer>

#include <memory>

#include "core/FolderStepWork.h"
#include "forms/MainFrm.h"
#include "forms/PlanPreview.h"
#include "forms/PlanRunWatch.h"
#include "forms/PlanTexts.h"
#include "ops/CopyCommand.h"
#include "ops/PairRun.h"
#include "widgets/PaneWatch.h"

namespace tandrel {

namespace {

QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  return action;
}

}  // namespace

void TfrmMain::BuildAlignment() {
  // The context menu of a folder entry; a right click, the Menu key and Shift+F10 show it.
  FolderMenu1 = new QMenu(this);
  FolderMenu1->setObjectName(QStringLiteral("FolderMenu1"));
  M_D_Align = AddMenuItem(FolderMenu1, "M_D_Align", QStringLiteral("中身を揃える(&A)..."));
  M_D_001 = FolderMenu1->addSeparator();
  M_D_001->setObjectName(QStringLiteral("M_D_001"));
  M_D_Open = AddMenuItem(FolderMenu1, "M_D_Open", QStringLiteral("開く(&O)"));
  M_D_OpenBoth = AddMenuItem(FolderMenu1, "M_D_OpenBoth", QStringLiteral("相手と一緒に開く(&B)"));
  connect(M_D_Align, &QAction::triggered, this, [this] { M_D_AlignClick(M_D_Align); });
  connect(M_D_Open, &QAction::triggered, this, [this] {
    if (folderMenuList_) ListViewDblClick(folderMenuList_);
  });
  connect(M_D_OpenBoth, &QAction::triggered, this, [this] {
    if (folderMenuList_) ListViewDblClickBoth(folderMenuList_);
  });

  connect(M_F_Align, &QAction::triggered, this, [this] { M_F_AlignClick(M_F_Align); });
  connect(M_F_Undo, &QAction::triggered, this, [this] { M_F_UndoClick(M_F_Undo); });
  // A key of the window, as F5 is. The menu item shows it, and has it only while its menu is
  // open, so that the two never compete for the key.
  M_F_Undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  M_F_Undo->setShortcutContext(Qt::WidgetShortcut);
  UndoAlignment = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
  UndoAlignment->setObjectName(QStringLiteral("UndoAlignment"));
  UndoAlignment->setContext(Qt::WindowShortcut);
  connect(UndoAlignment, &QShortcut::activated, this, [this] { M_F_UndoClick(UndoAlignment); });
  connect(M_F_Forget, &QAction::triggered, this, [this] { M_F_ForgetClick(M_F_Forget); });
  connect(M_F_File, &QMenu::aboutToShow, this, [this] {
    const bool pair = !PanelFolder(0).empty() && !PanelFolder(1).empty();
    M_F_Align->setEnabled(pair);
    // Whether the pair has a memory is asked only when the item is chosen: it tells so then.
    M_F_Forget->setEnabled(pair);
  });
  // A run of an earlier session (closed, or killed half-way) can be undone from its log as long
  // as its files are still as it left them.
  SetUndoOffer(LastUndoableRunInLog(platform_));
}

void TfrmMain::PopupFolderMenu(TListView* list, const QPoint& at) {
  const int row = list->Items().Selected();
  if (row < 0) return;
  folderMenuList_ = list;
  folderMenuRow_ = row;
  EnableFolderItems(list, row);
  FolderMenu1->popup(at);
}

void TfrmMain::EnableFolderItems(const TListView* list, int row) {
  const FolderStep& step = list->Items().Step(static_cast<std::size_t>(row));
  M_D_Align->setEnabled(!step.Excluded && (step.State == StepState::DiffersInside ||
                                           step.State == StepState::OnlyHere));
  M_D_Open->setEnabled(true);
  M_D_OpenBoth->setEnabled(true);
}

QDialog* TfrmMain::PlanPreviewWindow() const {
  return findChild<PlanPreview*>(QStringLiteral("PlanPreview"));
}

void TfrmMain::M_F_AlignClick(QObject*) {
  if (PanelFolder(0).empty() || PanelFolder(1).empty()) {
    messageBoxes_.MessageBox(kNoFolderMessage, MB_OK);
    return;
  }
  OpenPlanPreview({}, {});
}

void TfrmMain::M_D_AlignClick(QObject*) {
  TListView* list = folderMenuList_;
  if (!list || PanelFolder(0).empty() || PanelFolder(1).empty()) return;
  const bool upper = list == ListView1;
  const ListItems& items = list->Items();
  if (folderMenuRow_ < 0 || static_cast<std::size_t>(folderMenuRow_) >= items.Count()) return;
  const TListItem& entry = items[static_cast<std::size_t>(folderMenuRow_)];
  if (entry.Data != ekFolder) return;
  // Only the folder and its namesake are read; their paths stay below the current folders, so
  // the exclusion leaves out what the folder states leave out.
  std::string upperEntry, lowerEntry;  // the lower one empty for a folder on one side only
  (upper ? upperEntry : lowerEntry) = entry.Caption;
  for (const FolderPair& pair : PairTopFolders(ListView1->Items(), ListView2->Items()).Pairs)
    if (static_cast<int>(upper ? pair.UpperRow : pair.LowerRow) == folderMenuRow_) {
      upperEntry = pair.UpperName;
      lowerEntry = pair.LowerName;
    }
  OpenPlanPreview(upperEntry, lowerEntry);
}

void TfrmMain::OpenPlanPreview(const std::string& upperEntry, const std::string& lowerEntry) {
  PlanRequest request;
  request.UpperFolder = PanelFolder(0);
  request.LowerFolder = PanelFolder(1);
  // As the lists and the folder states see the pair.
  request.Attributes = faAnyFile;
  request.LocalOffset = ListsLocalOffset();
  auto rules =
      std::make_shared<ExcludeFilter>(platform_, exclude_, request.UpperFolder, request.LowerFolder);
  rules->TallyLeftOut();  // the preview says how much the rules left out
  request.Exclude = std::move(rules);
  request.UpperEntry = upperEntry;
  request.LowerEntry = lowerEntry;
  // Said at once rather than in a preview that could never run.
  const FolderOverlap overlap = PairOverlap(platform_, request);
  if (overlap != FolderOverlap::Apart) {
    messageBoxes_.MessageBox(OverlapMessage(overlap), MB_OK);
    return;
  }
  auto* preview = new PlanPreview(platform_, std::move(request), this, previewSize_);
  preview->setAttribute(Qt::WA_DeleteOnClose);
  // The size the user left it at is the size it opens at next time, in this run and the next.
  connect(preview, &QDialog::finished, this, [this, preview] { previewSize_ = preview->size(); });
  connect(preview, &QDialog::accepted, this, [this, preview] {
    if (!preview->Complete()) return;
    // After the preview has closed, so that the run's windows stand alone over the main window.
    auto plan = std::make_shared<PairPlan>(preview->PlanToRun());
    QTimer::singleShot(0, this, [this, plan, chosen = preview->ChosenItems(),
                                 toTrash = preview->ToTrash(), request = preview->Request(),
                                 lookup = preview->Lookup()] {
      RunAlignment(*plan, chosen, toTrash, request, *lookup);
    });
  });
  preview->open();
}

void TfrmMain::RunAlignment(const PairPlan& plan, const std::vector<bool>& chosen, bool toTrash,
                            const PlanRequest& request, const MemoryLookup& lookup) {
  if (plan.Items.empty()) {
    // Nothing to do: the pair is remembered as in step, for the next plan.
    std::string text = kNothingToAlign;
    if (!RecordPairMemory(platform_, request, plan, lookup)) text.append("\n").append(kMemoryNotKept);
    messageBoxes_.MessageBox(text, MB_OK);
    return;
  }
  CancelFolderSteps();  // the run reads and writes the folders; the refill starts it again
  {
    const CommandRunning running(commandDepth_);
    const RunReport report = RunPlanWatched(this, platform_, plan, chosen, toTrash);
    // A new run ends the offer of the last one; only a run with the trash can be undone.
    SetUndoOffer(report.UsedTrash && !report.Actions.empty() ? std::optional(report)
                                                             : std::nullopt);
    // Recorded after a cancelled run too, for what it did; never for a pair refused whole.
    const bool kept = report.Overlap != FolderOverlap::Apart ||
                      RecordPairMemory(platform_, request, plan, lookup);
    memoryBeforeRun_ =
        lastRun_ && lookup.Placed() ? std::make_shared<MemoryLookup>(lookup) : nullptr;
    RefillAfterCommand();
    std::string text = RunSummaryText(platform_, report);
    if (!kept) text.append("\n").append(kMemoryNotKept);
    messageBoxes_.MessageBox(text, MB_OK);
  }
  paneWatch_->Discard();
}

void TfrmMain::M_F_UndoClick(QObject*) {
  if (!lastRun_ || commandDepth_ > 0) return;
  if (messageBoxes_.MessageBox(UndoQuestionText(platform_, *lastRun_), MB_OKCANCEL) != IDOK)
    return;
  CancelFolderSteps();
  {
    const CommandRunning running(commandDepth_);
    const RunReport run = std::move(*lastRun_);
    const std::shared_ptr<const MemoryLookup> before = memoryBeforeRun_;
    SetUndoOffer(std::nullopt);
    const UndoReport report = UndoRunWatched(this, platform_, run);
    // The pair as before the run: so is its memory, or the next plan would take what the undo
    // brought back for changes made since.
    if (before && before->What == MemoryLookup::State::Found)
      SavePairMemory(platform_, before->Memory);
    else if (before)
      ForgetPairMemory(platform_, run.UpperFolder, run.LowerFolder);
    RefillAfterCommand();
    messageBoxes_.MessageBox(UndoSummaryText(platform_, report), MB_OK);
  }
  paneWatch_->Discard();
}

void TfrmMain::RefillAfterCommand() {
  FillFileList(ListView1->Items(), PanelFolder(0));
  FillFileList(ListView2->Items(), PanelFolder(1));
  MarkListPair(ListView1->Items(), ListView2->Items());
}

void TfrmMain::M_F_ForgetClick(QObject*) {
  const std::string upper = PanelFolder(0);
  const std::string lower = PanelFolder(1);
  if (upper.empty() || lower.empty() || commandDepth_ > 0) return;
  if (!HasPairMemory(platform_, upper, lower)) {
    messageBoxes_.MessageBox(kNoMemoryMessage, MB_OK);
    return;
  }
  if (messageBoxes_.MessageBox(ForgetMemoryQuestion(platform_, upper, lower), MB_OKCANCEL) !=
      IDOK)
    return;
  // An undo of the last run no longer puts a memory back.
  memoryBeforeRun_.reset();
  messageBoxes_.MessageBox(
      ForgetPairMemory(platform_, upper, lower) ? kMemoryForgotten : kMemoryNotForgotten, MB_OK);
}

void TfrmMain::SetUndoOffer(std::optional<RunReport> run) {
  if (!run) memoryBeforeRun_.reset();
  lastRun_ = std::move(run);
  M_F_Undo->setEnabled(lastRun_.has_value());
  UndoAlignment->setEnabled(lastRun_.has_value());
}

}  // namespace tandrel
