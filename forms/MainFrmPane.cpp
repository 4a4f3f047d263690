// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's handlers that join a pane's list to its tree and to the file menu: the
// right click that opens the file menu, the double click that descends into a folder, and the
// copy commands of the file menu.
#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QToolBar>

#include "forms/CopyProgress.h"
#include "forms/MainFrm.h"
#include "forms/MainFrmPane.h"
#include "widgets/PaneWatch.h"
#include "ops/CopyCommand.h"

namespace tandrel {

namespace {

inline constexpr const char* kInternalLogicError = "内部論理エラー";

PopupSums PopupSumsOf(const TfrmMain& w, bool lower, int X, int Y) {
  PopupSums sums;
  sums.window = w.frameGeometry().topLeft();
  sums.list = lower ? w.ListView2->mapTo(w.Panel2, QPoint(0, 0))
                    : w.ListView1->mapTo(w.Panel1, QPoint(0, 0));
  sums.pointer = QPoint(X, Y);
  if (lower) {
    // The client area begins below the menu bar and holds the tool bar; Qt keeps the tool bar
    // outside the central widget, so a shown bar's height is added to the panel's top there.
    const int shownBar = w.ToolBar1->isHidden() ? 0 : w.ToolBar1->height();
    sums.panelTop = w.Panel2->mapTo(w.centralWidget(), QPoint(0, 0)).y() + shownBar;
    sums.toolBarHeight = w.ToolBar1->height();
  }
  return sums;
}

// A right click on an entry of a list: for a file, the file menu's commands as the file's mark
// allows, and the menu; for a folder, the folder menu. The list has already selected the entry under the pointer and taken the focus.
void FileMenuOnRightClick(TfrmMain& w, bool lower, Qt::MouseButton Button, int X, int Y) {
  if (Button != Qt::RightButton) return;
  TListView* list = lower ? w.ListView2 : w.ListView1;
  const TListItem* entry = list->Items().SelectedItem();
  if (!entry) return;
  const QPoint at = PopupMenuPoint(PopupSumsOf(w, lower, X, Y), lower);
  if (entry->Data == ekFolder) {
    w.PopupFolderMenu(list, at);
    return;
  }
  w.EnablePopupItems(*entry);
  w.PopupMenu1->popup(at);
}

}  // namespace

bool TfrmMain::ListViewKeyDown(QObject* Sender, int Key, Qt::KeyboardModifiers Shift) {
  const bool lower = Sender == ListView2;
  TListView* list = lower ? ListView2 : ListView1;
  const Qt::KeyboardModifiers mods = Shift & ~Qt::KeypadModifier;
  if (Key == Qt::Key_Menu || (Key == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
    // The file menu as after a right click, placed at the selected file.
    const TListItem* entry = list->Items().SelectedItem();
    if (entry && entry->Data == ekFolder) {
      PopupFolderMenu(list, list->SelectedEntryPoint());
    } else if (entry) {
      EnablePopupItems(*entry);
      PopupMenu1->popup(list->SelectedEntryPoint());
    }
    return true;
  }
  if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && mods == Qt::NoModifier) {
    ListViewDblClick(list);
    return true;
  }
  // Both panes together: down into the folder and its namesake, or up one level.
  if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && mods == Qt::ControlModifier) {
    ListViewDblClickBoth(list);
    return true;
  }
  if (Key == Qt::Key_Backspace && mods == Qt::ControlModifier) {
    GoUpBoth();
    return true;
  }
  return false;
}

void TfrmMain::ListView1MouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X,
                                  int Y) {
  FileMenuOnRightClick(*this, false, Button, X, Y);
}

void TfrmMain::ListView2MouseDown(QObject*, Qt::MouseButton Button, Qt::KeyboardModifiers, int X,
                                  int Y) {
  FileMenuOnRightClick(*this, true, Button, X, Y);
}

void TfrmMain::EnablePopupItems(const TListItem& Item) {
  const bool hasNamesake = Item.ImageIndex != cmNoNamesake;
  M_P_Compare->setEnabled(hasNamesake);
  M_P_CopyTo->setEnabled(true);
  M_P_CopyFrom->setEnabled(hasNamesake);
  M_P_CopyTo2->setEnabled(hasNamesake);
  M_P_CopyFrom2->setEnabled(hasNamesake);
}

void TfrmMain::ListViewDblClick(QObject* Sender) {
  const bool upper = Sender == ListView1;
  TListView* list = upper ? ListView1 : ListView2;
  TTreeView* tree = upper ? TreeView1 : TreeView2;
  const TListItem* entry = list->Items().SelectedItem();
  if (!entry || entry->Data != ekFolder) return;
  TreeNodes& nodes = tree->Items();
  // A pane whose tree has no selected node has no folder to descend from.
  TTreeNode* node = nodes.Selected();
  if (!node) return;
  const std::string caption = entry->Caption;

  // The folder's subfolders as the disk holds them now; the node is left closed.
  TreeViewExpanding(tree, node, true);

  for (std::size_t i = 0; i < node->Count(); ++i) {
    TTreeNode* child = node->Item(i);
    if (child->Text() != caption) continue;
    // With the guard on, opening the node to show the child keeps the children just read.
    SetEnabled(false);
    nodes.Select(child);
    SetEnabled(true);
    return;
  }
  messageBoxes_.MessageBox(kInternalLogicError, MB_OK);
}

void TfrmMain::M_P_CopyProc(QObject* Sender) {
  CopyCommand command = CopyCommand::CopyFrom;
  if (Sender == M_P_CopyTo)
    command = CopyCommand::CopyTo;
  else if (Sender == M_P_CopyTo2)
    command = CopyCommand::CopyTo2;
  else if (Sender == M_P_CopyFrom2)
    command = CopyCommand::CopyFrom2;
  // The list the menu was opened on holds the focus.
  const bool upperActs = ActiveControl() == ListView1;
  const std::string folder1 = PanelFolder(0);
  const std::string folder2 = PanelFolder(1);
  CancelFolderSteps();  // the command reads and writes the folders; its refill starts it again
  {
    const CommandRunning running(commandDepth_);
    // A long copy shows its progress and can be stopped; the window takes no input meanwhile.
    WatchedCopyMaker maker(this);
    tandrel::M_P_CopyProc(platform_, messageBoxes_, maker, command, upperActs,
                          PanePair{ListView1->Items(), ListView2->Items(), folder1, folder2});
  }
  // The command has read both lists again after its own changes to the folders.
  paneWatch_->Discard();
}

}  // namespace tandrel
