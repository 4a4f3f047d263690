// SPDX-License-Identifier: GPL-3.0-or-later
// How the window makes a copy: on a thread of its own, while the window takes no input; a copy
// that takes longer than a moment shows a small progress window (the file's name, how much is
// copied of how much, Cancel) owned by the main window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "ops/CopyCommand.h"
#include "widgets/WorkBeside.h"

namespace tandrel {

class WatchedCopyMaker : public CopyMaker {
 public:
  // How long a copy runs before its progress window shows.
  static constexpr int kShowAfterMs = kProgressShowAfterMs;
  // How often the progress window reads how far the copy has come.
  static constexpr int kUpdateMs = kProgressUpdateMs;
  // The object name of the progress window.
  static constexpr const char* kWindowName = "CopyProgress";

  explicit WatchedCopyMaker(QWidget* owner) : owner_(owner) {}

  // Cancel in the progress window stops the copy: no copy, and `stopped` set.
  MadeCopy Make(Platform& platform, const std::string& source,
                const std::string& target) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace tandrel
