// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/PlanRunWatch.h"

#include <QElapsedTimer>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

#include "forms/PlanTexts.h"
#include "ops/PairRun.h"
#include "widgets/WorkBeside.h"

namespace tandrel {

namespace {

// Shared between the run's thread, which writes the counters through the progress callback, and
// the window, which reads them and sets stop. Each counter is atomic only by itself, so a reader
// may see a new filesDone beside an old bytesDone. The string cannot be read while it is being
// assigned, hence its mutex.
struct RunState {
  std::atomic<std::uint64_t> filesDone{0}, filesTotal{0}, bytesDone{0}, bytesTotal{0};
  std::atomic<bool> stop{false};
  std::mutex currentMutex;
  std::string current;  // the file being copied, as the plan writes it
};

// "残り約 40 秒", "残り約 3 分": the time left at the pace so far, once the run has gone on
// for long enough to tell; empty before.
QString TimeLeftText(std::int64_t elapsedMs, std::uint64_t done, std::uint64_t total) {
  constexpr std::int64_t kPaceAfterMs = 2000;
  // Besides the early, unsteady pace, this keeps a done of 0 out of the division below and a done
  // past total out of the unsigned subtraction, which would wrap round.
  if (elapsedMs < kPaceAfterMs || done == 0 || done >= total) return {};
  // Time spent, times what is left, over what is done: 10000 ms with 25 of 100 done gives 10 * 75
  // / 25 = 30 seconds.
  const double seconds =
      static_cast<double>(elapsedMs) / 1000.0 * static_cast<double>(total - done) /
      static_cast<double>(done);
  if (seconds < 60.0)
    return QStringLiteral("残り約 %1 秒").arg(std::max(1, static_cast<int>(std::ceil(seconds))));
  // Rounded up like the seconds, so 90 seconds left reads as 2 minutes.
  return QStringLiteral("残り約 %1 分").arg(static_cast<int>(std::ceil(seconds / 60.0)));
}

}  // namespace

RunReport RunPlanWatched(QWidget* owner, Platform& platform, const PairPlan& plan,
                         const std::vector<bool>& chosen, bool toTrash,
                         const std::function<void(const RunReport&)>& afterRun) {
  // The callbacks and the work below hold references to this function's locals, so RunBesideEvents
  // must not return before the work has ended.
  RunState state;
  // The whole is shown from the start; the run's first report comes after a piece of a copy.
  for (std::size_t i = 0; i < plan.Items.size(); ++i) {
    const PlanItem& item = plan.Items[i];
    // An empty `chosen` counts every item; one shorter than the plan leaves out the items past its
    // end. Folders and conflicts without a direction add nothing to the totals.
    if ((!chosen.empty() && (i >= chosen.size() || !chosen[i])) || item.Folder ||
        item.Direction == PlanDirection::Conflict)
      continue;
    const PlanSide& source =
        item.Direction == PlanDirection::UpperToLower ? item.Upper : item.Lower;
    ++state.filesTotal;
    // A negative size counts as 0; cast as it is, it would become a huge unsigned number.
    state.bytesTotal += static_cast<std::uint64_t>(std::max<std::int64_t>(0, source.Size));
  }
  RunReport report;
  RunOptions options;
  options.ToTrash = toTrash;
  // Called by the run with its own figures, which replace the totals estimated above. The return
  // value is the only way back to the run: false once stop is set.
  options.Progress = [&state](const RunProgress& progress) {
    state.filesDone = progress.FilesDone;
    state.filesTotal = progress.FilesTotal;
    state.bytesDone = progress.BytesDone;
    state.bytesTotal = progress.BytesTotal;
    {
      const std::lock_guard<std::mutex> lock(state.currentMutex);
      if (state.current != progress.Current) state.current = progress.Current;
    }
    return !state.stop;
  };
  QElapsedTimer clock;
  clock.start();
  ProgressWatch watch;
  watch.ObjectName = kPlanRunWindowName;
  watch.Update = [&state, &platform, &clock](QProgressDialog& window) {
    // Each counter is read once, so that the text, the time left and the bar of one update come
    // from the same figures.
    const std::uint64_t files = state.filesDone, filesTotal = state.filesTotal;
    const std::uint64_t bytes = state.bytesDone, bytesTotal = state.bytesTotal;
    QString text = QStringLiteral("%1 / %2 個のファイル\n%3 / %4 バイト")
                       .arg(Digits(files), Digits(filesTotal), Digits(bytes), Digits(bytesTotal));
    // Copied out under the lock, so that the run's thread does not wait while the path is turned
    // into text and shown.
    std::string current;
    {
      const std::lock_guard<std::mutex> lock(state.currentMutex);
      current = state.current;
    }
    if (!current.empty())
      text = QString::fromStdString(platform.DisplayText(current)) + QLatin1Char('\n') + text;
    // The pace goes by bytes, which follow the work better than files of uneven size; a plan of
    // nothing but empty files has no bytes and goes by files.
    const QString left = TimeLeftText(clock.elapsed(), bytesTotal > 0 ? bytes : files,
                                      bytesTotal > 0 ? bytesTotal : filesTotal);
    if (!left.isEmpty()) text += QLatin1Char('\n') + left;
    window.setLabelText(text);
    // The bar counts in thousandths, multiplied before the division so that the integer result
    // keeps its steps: 512 of 2048 bytes give 250. With both totals at 0 it stays at 0.
    int value = 0;
    if (bytesTotal > 0)
      value = static_cast<int>(bytes * 1000 / bytesTotal);
    else if (filesTotal > 0)
      value = static_cast<int>(files * 1000 / filesTotal);
    window.setValue(std::min(value, 1000));
  };
  watch.Cancelled = [&state](QProgressDialog& window) {
    // Only raises the flag; the run learns of it from the return value of its next progress
    // report.
    state.stop = true;
    window.setLabelText(QStringLiteral("中止しています…"));
  };
  RunBesideEvents(
      owner,
      [&] {
        // The work must not throw out of its thread. When RunPlan throws, the assignment never
        // happens, so the report keeps its initial values apart from Cancelled.
        try {
          report = RunPlan(platform, plan, chosen, options);
        } catch (...) {
          report.Cancelled = true;  // what was done is in the log; nothing more is tried
        }
        // Runs after a failed run as well, on the same thread. It stands outside the try, so
        // `afterRun` must not throw.
        if (afterRun) afterRun(report);
      },
      &watch);
  return report;
}

void WorkWatched(QWidget* owner, const std::function<void()>& work) {
  RunBesideEvents(owner, work, nullptr);
}

UndoReport UndoRunWatched(QWidget* owner, Platform& platform, const RunReport& run) {
  UndoReport report;
  RunBesideEvents(
      owner,
      [&] {
        // When the undo throws, the caller gets the report as it was first constructed.
        try {
          report = UndoPairRun(platform, run);
        } catch (...) {
        }
      },
      nullptr);
  return report;
}

}  // namespace tandrel
