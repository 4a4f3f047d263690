// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/CopyProgress.h"

#include <QEvent>
#include <QEventLoop>
#include <QLocale>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

#include "widgets/KeepOpen.h"
#include "widgets/ProgressWindow.h"

namespace tandrel {

namespace {

// What the copying thread and the window share.
struct CopyState {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> stop{false};
};

// The last name of a drive path, as text to show; a backslash inside a two-byte character is
// no separator.
QString ShownName(Platform& platform, const std::string& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size();) {
    if (path[i] == '\\') start = i + 1;
    i += std::max<std::size_t>(1, platform.CharLength(path, i));
  }
  return QString::fromStdString(platform.DisplayText(path.substr(start)));
}

// "1,048,576 / 3,145,728 バイト"
QString AmountText(std::uint64_t done, std::uint64_t total) {
  const QLocale digits(QLocale::English);  // groups of three with a comma
  return digits.toString(static_cast<qulonglong>(done)) + QStringLiteral(" / ") +
         digits.toString(static_cast<qulonglong>(total)) + QStringLiteral(" バイト");
}

}  // namespace

MadeCopy WatchedCopyMaker::Make(Platform& platform, const std::string& source,
                                const std::string& target) {
  const QString name = ShownName(platform, target);
  CopyState state;
  // The whole size is shown from the start; the copy's first report comes after a piece.
  SearchRec details;
  if (platform.GetFileDetails(source, details) && !details.DetailsUnknown && details.Size > 0)
    state.total = static_cast<std::uint64_t>(details.Size);
  std::unique_ptr<PreparedCopy> copy;

  const KeepOpen keepOpen(owner_.data());
  // Everything below runs on this thread except the copy itself; the copying thread only posts
  // its end here.
  bool finished = false;
  QEventLoop* waiting = nullptr;
  QObject waker;
  std::thread worker([&] {
    try {
      copy = platform.PrepareCopy(source, target, [&state](std::uint64_t done, std::uint64_t total) {
        state.done = done;
        state.total = total;
        return !state.stop;
      });
    } catch (...) {
      copy.reset();  // no copy, as for any other failure
    }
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
  showTimer.start(kShowAfterMs);

  std::unique_ptr<QProgressDialog> window;
  QTimer updateTimer;
  updateTimer.setInterval(kUpdateMs);
  const auto update = [&] {
    const std::uint64_t done = state.done, total = state.total;
    window->setLabelText(name + QLatin1Char('\n') + AmountText(done, total));
    window->setValue(total == 0 ? 0 : static_cast<int>(done * 1000 / total));
  };
  QObject::connect(&updateTimer, &QTimer::timeout, update);

  while (!finished) {
    if (!window && !showTimer.isActive() && !state.stop) {
      window = MakeProgressWindow(owner_.data(), kWindowName);
      window->setRange(0, 1000);
      window->setMinimumWidth(320);  // room for the numbers as they grow
      QObject::connect(window.get(), &QProgressDialog::canceled, [&] {
        state.stop = true;
        // A shown progress window takes every waiting event as its value changes, input too;
        // after Cancel it no longer stands between the user and the main window.
        updateTimer.stop();
        if (waiting) waiting->quit();
      });
      update();
      window->show();
      updateTimer.start();
      if (finished) break;  // nothing is left to quit the loop below
    }
    // Input is taken only by the progress window while it shows; until then, and after Cancel
    // while the copy winds down, the window's input waits.
    const bool takeInput = window && window->isVisible() && !state.stop;
    QEventLoop loop;
    waiting = &loop;
    loop.exec(takeInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    waiting = nullptr;
  }
  worker.join();
  updateTimer.stop();
  window.reset();

  // A Cancel that came after the copy's last report still counts: the copy is thrown away.
  if (state.stop) return MadeCopy{nullptr, true};
  return MadeCopy{std::move(copy), false};
}

}  // namespace tandrel
