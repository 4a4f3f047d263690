// SPDX-License-Identifier: GPL-3.0-or-later
// How the window waits for the compare command: the window takes no input meanwhile; a compare
// that takes longer than a moment shows a small window owned by the main window with the two
// files and Cancel, which ends the command.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "ops/CompareCommand.h"
#include "widgets/KeepOpen.h"
#include "widgets/WorkBeside.h"

class QProgressDialog;

namespace tandrel {

class WatchedCompareWaiter : public CompareWaiter {
 public:
  // How long the command runs before its window shows.
  static constexpr int kShowAfterMs = kProgressShowAfterMs;
  // The object name of that window.
  static constexpr const char* kWindowName = "CompareProgress";

  WatchedCompareWaiter(Platform& platform, QWidget* owner);
  ~WatchedCompareWaiter() override;

  bool KeepWaiting(const std::string& upperPath, const std::string& lowerPath) override;
  bool Cancelled() const { return cancelled_; }

 private:
  Platform& platform_;
  QPointer<QWidget> owner_;
  KeepOpen keepOpen_;
  QElapsedTimer clock_;
  std::unique_ptr<QProgressDialog> window_;
  bool cancelled_ = false;
};

}  // namespace tandrel
