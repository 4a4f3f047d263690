// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/WorkBeside.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <memory>
#include <thread>

#include "widgets/KeepOpen.h"
#include "widgets/ProgressWindow.h"

namespace tandrel {

void RunBesideEvents(QWidget* owner, const std::function<void()>& work,
                     const ProgressWatch* watch) {
  const KeepOpen keepOpen(owner);
  // Everything below runs on this thread except the work itself; the working thread only
  // posts its end here.
  bool finished = false;
  bool cancelled = false;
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
  if (watch) showTimer.start(kProgressShowAfterMs);

  std::unique_ptr<QProgressDialog> window;
  QTimer updateTimer;
  updateTimer.setInterval(kProgressUpdateMs);
  QObject::connect(&updateTimer, &QTimer::timeout, [&] {
    if (watch->Update) watch->Update(*window);
  });

  while (!finished) {
    if (watch && !window && !showTimer.isActive() && !cancelled) {
      window = MakeProgressWindow(owner, watch->ObjectName);
      window->setRange(0, 1000);
      window->setMinimumWidth(320);  // room for the numbers as they grow
      QObject::connect(window.get(), &QProgressDialog::canceled, [&] {
        cancelled = true;
        // A shown progress window takes every waiting event as its value changes, input too;
        // after Cancel it no longer stands between the user and the main window.
        updateTimer.stop();
        if (watch->Cancelled) watch->Cancelled(*window);
        if (waiting) waiting->quit();
      });
      if (watch->Update) watch->Update(*window);
      window->show();
      updateTimer.start();
      if (finished) break;  // nothing is left to quit the loop below
    }
    // Input is taken only by the progress window while it shows; until then, and after Cancel
    // while the work winds down, the window's input waits.
    const bool takeInput = window && window->isVisible() && !cancelled;
    QEventLoop loop;
    waiting = &loop;
    loop.exec(takeInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    waiting = nullptr;
  }
  worker.join();
  updateTimer.stop();
  window.reset();
}

}  // namespace tandrel
