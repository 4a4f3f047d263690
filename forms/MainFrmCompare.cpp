// SPDX-License-Identifier: GPL-3.0-or-later
// The compare command of the file lists' context menu: the selected file of the list that
// holds the focus is compared with its namesake in the other pane's folder, the upper pane's
// file first, and the compare command's output is shown in the result window.
#include <utility>

#include "widgets/BusyCursor.h"
#include "forms/CompareProgress.h"
#include "forms/FC.h"
#include "forms/MainFrm.h"
#include "widgets/PaneWatch.h"
#include "ops/CompareCommand.h"

namespace tandrel {

void TfrmMain::M_P_CompareClick(QObject*) {
  // The list on which the menu was opened holds the focus: a press on a list gives it.
  const bool upperActs = ActiveControl() == ListView1;
  const std::string folder1 = PanelFolder(0);
  const std::string folder2 = PanelFolder(1);
  const PanePair panes{ListView1->Items(), ListView2->Items(), folder1, folder2};
  const CommandRunning running(commandDepth_);
  // Waits for the compare command; the window takes no input meanwhile, and a long compare
  // can be cancelled in the small window that shows after a moment.
  std::optional<std::string> output;
  {
    const BusyCursor busy;
    WatchedCompareWaiter waiter(platform_, this);
    output = tandrel::M_P_CompareClick(platform_, messageBoxes_, upperActs, panes, &waiter);
  }
  if (output && frmFC) {
    frmFC->ShowResult(platform_, std::move(*output));
    output.reset();
    frmFC->exec();
  }
}

}  // namespace tandrel
