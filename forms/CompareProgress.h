// SPDX-License-Identifier: GPL-3.0-or-later
// How the window waits for the compare command: the command runs on a thread of its own while
// the window takes no input; a compare that takes longer than a moment shows a small window
// owned by the main window with the two files and Cancel, which ends the command.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ops/CompareCommand.h"
#include "widgets/KeepOpen.h"
#include "widgets/WorkBeside.h"

namespace tandrel {

class WatchedCompareWaiter : public CompareWaiter {
 public:
  // How long the command runs before its window shows.
  static constexpr int kShowAfterMs = kProgressShowAfterMs;
  // The object name of that window.
  static constexpr const char* kWindowName = "CompareProgress";

  WatchedCompareWaiter(Platform& platform, QWidget* owner);

  // Cancel in the window ends the command: `stopped` set, whenever Cancel came.
  CompareRun Wait(const std::string& upperPath, const std::string& lowerPath,
                  const CompareCommandRun& command) override;

 private:
  Platform& platform_;
  QPointer<QWidget> owner_;
  KeepOpen keepOpen_;  // for the whole command, its messages too
};

}  // namespace tandrel
