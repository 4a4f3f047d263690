// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a window open while a command runs inside it: its close box is input like any other,
// which waits until the command is done.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

namespace tandrel {

class KeepOpen : public QObject {
 public:
  explicit KeepOpen(QObject* window) : window_(window) {
    if (window_) window_->installEventFilter(this);
  }
  ~KeepOpen() override {
    if (window_) window_->removeEventFilter(this);
  }
  KeepOpen(const KeepOpen&) = delete;
  KeepOpen& operator=(const KeepOpen&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::Close) return false;
    event->ignore();
    return true;
  }

 private:
  QPointer<QObject> window_;
};

}  // namespace tandrel
