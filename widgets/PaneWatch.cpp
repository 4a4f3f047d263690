// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PaneWatch.h"

#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>

namespace tandrel {

PaneWatch::PaneWatch(std::unique_ptr<FolderWatch> watch, std::function<bool()> busy,
                     std::function<void()> refill, QObject* parent)
    : QObject(parent), watch_(std::move(watch)), busy_(std::move(busy)),
      refill_(std::move(refill)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &PaneWatch::Due);
  connect(&lookTimer_, &QTimer::timeout, this, &PaneWatch::Look);
  if (const int fd = watch_->WaitDescriptor(); fd >= 0) {
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PaneWatch::ChangesWaiting);
  }
}

PaneWatch::~PaneWatch() = default;

void PaneWatch::Watch(const std::vector<std::string>& folders) {
  folders_.clear();
  for (const std::string& folder : folders)
    if (!folder.empty()) folders_.push_back(folder);
  watch_->Watch(folders_);
  if (!watch_->HasFoldersToLookAt())
    lookTimer_.stop();
  else if (!lookTimer_.isActive())
    lookTimer_.start(kLookMs);
}

void PaneWatch::Discard() {
  if (watch_->TakeChanges()) ++heard_;
  timer_.stop();
}

unsigned long PaneWatch::Heard() {
  // Changes taken here are read by the caller's list, but perhaps not by the other list.
  ChangesWaiting();
  return heard_;
}

void PaneWatch::ChangesWaiting() {
  if (!watch_->TakeChanges()) return;
  ++heard_;
  RefillSoon();
}

void PaneWatch::Look() {
  // Nothing is asked of the server while the user is in a menu, a dialog or a command, nor
  // while the window is minimised; a window shown again is looked at on the next tick.
  const auto* window = qobject_cast<const QWidget*>(parent());
  if (busy_() || (window && window->isMinimized())) return;
  const bool changed = watch_->LookAtFolders();
  if (changed) ++heard_;
  if (changed || !sinceRefill_.isValid() || sinceRefill_.elapsed() >= kReadAnywayMs) RefillSoon();
}

void PaneWatch::RefillSoon() {
  if (timer_.isActive()) return;
  // Soon after a quiet spell, so the burst the change began is read whole; under constant
  // change, a second after the last refill.
  qint64 wait = kGatherMs;
  if (sinceRefill_.isValid())
    wait = std::max<qint64>(wait, kLeastIntervalMs - sinceRefill_.elapsed());
  timer_.start(static_cast<int>(wait));
}

void PaneWatch::Due() {
  if (busy_()) {
    timer_.start(kBusyRetryMs);
    return;
  }
  // The pace counts from the refill's start: a change taken while the refill begins (it asks
  // what was heard) is then read a second later, not at once a second time.
  sinceRefill_.start();
  refill_();
  // A folder that has come back (or a new one in the place of one renamed) is watched again.
  watch_->Watch(folders_);
}

}  // namespace tandrel
