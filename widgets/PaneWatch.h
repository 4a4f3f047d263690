// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the file lists in step with the disk: the panes' folders are watched, and once changes
// have come in the lists are read again, no sooner than the window is free for it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

class QSocketNotifier;

namespace tandrel {

// Counts a command as running for as long as it lives; the lists wait for it.
class CommandRunning {
 public:
  explicit CommandRunning(int& depth) : depth_(depth) { ++depth_; }
  ~CommandRunning() { --depth_; }
  CommandRunning(const CommandRunning&) = delete;
  CommandRunning& operator=(const CommandRunning&) = delete;

 private:
  int& depth_;
};

class PaneWatch : public QObject {
  Q_OBJECT

 public:
  // Changes that follow each other within this time are read in one go.
  static constexpr int kGatherMs = 100;
  // A folder under constant change is read again at most once in this time.
  static constexpr int kLeastIntervalMs = 1000;
  // While the window is busy, how often it is asked again.
  static constexpr int kBusyRetryMs = 200;
  // How often folders that are also changed elsewhere unheard (network file systems) are
  // looked at: their own details, one request each. Not while the window is busy or minimised.
  static constexpr int kLookMs = 2000;
  // ... and how often such folders are read again whatever their details say, for files
  // written to in place there (which leaves the folder's details as they were).
  static constexpr int kReadAnywayMs = 30000;

  // `busy` tells whether the window is in the middle of something (a menu, a dialog, a
  // command); `refill` reads the lists again.
  PaneWatch(std::unique_ptr<FolderWatch> watch, std::function<bool()> busy,
            std::function<void()> refill, QObject* parent = nullptr);
  ~PaneWatch() override;

  // Watches these folders (drive paths; empty ones are left out).
  void Watch(const std::vector<std::string>& folders);
  // Drops the changes that have come in so far: the lists already show them.
  void Discard();
  // Whether a refill waits to be done.
  bool Pending() const { return timer_.isActive(); }
  // Takes the changes that have come in but not yet been taken, and tells how many times
  // changes were heard, these counted: a list read after this call, of a folder that the
  // watch hears whole, is as the disk has it for as long as the count stays (but for the
  // entries whose details change unheard).
  unsigned long Heard();
  // Whether every change of the entries of `folder` reaches this watch (see
  // FolderWatch::HearsEverything).
  bool HearsEverything(const std::string& folder) const { return watch_->HearsEverything(folder); }

 private:
  void ChangesWaiting();
  void Due();
  void Look();
  void RefillSoon();

  std::unique_ptr<FolderWatch> watch_;
  std::function<bool()> busy_;
  std::function<void()> refill_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer timer_;
  QElapsedTimer sinceRefill_;
  QTimer lookTimer_;
  std::vector<std::string> folders_;
  unsigned long heard_ = 0;
};

}  // namespace tandrel
