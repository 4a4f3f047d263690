// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/PlanRunWatch.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "forms/CopyProgress.h"
#include "forms/PlanTexts.h"
#include "widgets/KeepOpen.h"
#include "widgets/ProgressWindow.h"

namespace tandrel {

namespace {

struct RunState {
  std::atomic<std::uint64_t> filesDone{0}, filesTotal{0}, bytesDone{0}, bytesTotal{0};
  std::atomic<bool> stop{false};
};

// Runs `work` on a thread of its own and waits for it with the window's events going on: no
// input until a progress window (when `state` is given) shows after a moment and takes it.
void RunOnThread(QWidget* owner, const std::function<void()>& work, RunState* state) {
  const KeepOpen keepOpen(owner);
  bool finished = false;
  QEventLoop* waiting = nullptr;
  QObject waker;
  std::thread worker([&] {
    work();
    QMetaObject::invokeMethod(
        &waker,
        [&] {
          finished = true;
          if (waiting) waiting->quit();
        },
        Qt::QueuedConnection);
  });

  QTimer showTimer;
  showTimer.setSingleShot(true);
  QObject::connect(&showTimer, &QTimer::timeout, [&] {
    if (waiting) waiting->quit();
  });
  if (state) showTimer.start(WatchedCopyMaker::kShowAfterMs);

  std::unique_ptr<QProgressDialog> window;
  QTimer updateTimer;
  updateTimer.setInterval(WatchedCopyMaker::kUpdateMs);
  const auto update = [&] {
    const std::uint64_t files = state->filesDone, filesTotal = state->filesTotal;
    const std::uint64_t bytes = state->bytesDone, bytesTotal = state->bytesTotal;
    window->setLabelText(QStringLiteral("%1 / %2 個のファイル\n%3 / %4 バイト")
                             .arg(Digits(files), Digits(filesTotal), Digits(bytes),
                                  Digits(bytesTotal)));
    int value = 0;
    if (bytesTotal > 0)
      value = static_cast<int>(bytes * 1000 / bytesTotal);
    else if (filesTotal > 0)
      value = static_cast<int>(files * 1000 / filesTotal);
    window->setValue(std::min(value, 1000));
  };
  QObject::connect(&updateTimer, &QTimer::timeout, update);

  while (!finished) {
    if (state && !window && !showTimer.isActive() && !state->stop) {
      window = MakeProgressWindow(owner, kPlanRunWindowName);
      window->setRange(0, 1000);
      window->setMinimumWidth(320);
      QObject::connect(window.get(), &QProgressDialog::canceled, [&] {
        state->stop = true;
        updateTimer.stop();
        window->setLabelText(QStringLiteral("中止しています…"));
        if (waiting) waiting->quit();
      });
      update();
      window->show();
      updateTimer.start();
      if (finished) break;
    }
    const bool takeInput = window && window->isVisible() && !state->stop;
    QEventLoop loop;
    waiting = &loop;
    loop.exec(takeInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    waiting = nullptr;
  }
  worker.join();
  updateTimer.stop();
  window.reset();
}

}  // namespace

RunReport RunPlanWatched(QWidget* owner, Platform& platform, const PairPlan& plan,
                         const std::vector<bool>& chosen, bool toTrash) {
  RunState state;
  // The whole is shown from the start; the run's first report comes after a piece of a copy.
  for (std::size_t i = 0; i < plan.Items.size(); ++i) {
    const PlanItem& item = plan.Items[i];
    if ((!chosen.empty() && (i >= chosen.size() || !chosen[i])) || item.Folder ||
        item.Direction == PlanDirection::Conflict)
      continue;
    const PlanSide& source =
        item.Direction == PlanDirection::UpperToLower ? item.Upper : item.Lower;
    ++state.filesTotal;
    state.bytesTotal += static_cast<std::uint64_t>(std::max<std::int64_t>(0, source.Size));
  }
  RunReport report;
  RunOptions options;
  options.ToTrash = toTrash;
  options.Progress = [&state](const RunProgress& progress) {
    state.filesDone = progress.FilesDone;
    state.filesTotal = progress.FilesTotal;
    state.bytesDone = progress.BytesDone;
    state.bytesTotal = progress.BytesTotal;
    return !state.stop;
  };
  RunOnThread(
      owner,
      [&] {
        try {
          report = RunPlan(platform, plan, chosen, options);
        } catch (...) {
          report.Cancelled = true;  // what was done is in the log; nothing more is tried
        }
      },
      &state);
  return report;
}

UndoReport UndoRunWatched(QWidget* owner, Platform& platform, const RunReport& run) {
  UndoReport report;
  RunOnThread(
      owner,
      [&] {
        try {
          report = UndoRun(platform, run);
        } catch (...) {
        }
      },
      nullptr);
  return report;
}

}  // namespace tandrel
