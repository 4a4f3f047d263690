// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/CompareProgress.h"

#include <QProgressDialog>

#include <atomic>
#include <exception>

namespace tandrel {

namespace {

// "比較しています．" and the two files, upper first.
QString WhatIsCompared(Platform& platform, const std::string& upperPath,
                       const std::string& lowerPath) {
  return QStringLiteral("比較しています．\n") +
         QString::fromStdString(platform.DisplayText(upperPath)) + QLatin1Char('\n') +
         QString::fromStdString(platform.DisplayText(lowerPath));
}

}  // namespace

WatchedCompareWaiter::WatchedCompareWaiter(Platform& platform, QWidget* owner)
    : platform_(platform), owner_(owner), keepOpen_(owner) {}

CompareRun WatchedCompareWaiter::Wait(const std::string& upperPath, const std::string& lowerPath,
                                      const CompareCommandRun& command) {
  const QString label = WhatIsCompared(platform_, upperPath, lowerPath);
  std::atomic<bool> stop{false};
  CompareRun run;
  std::exception_ptr failure;

  ProgressWatch watch;
  watch.ObjectName = kWindowName;
  watch.Update = [&label](QProgressDialog& window) {
    window.setRange(0, 0);  // no end to show: the command says nothing of its progress
    window.setLabelText(label);
  };
  watch.Cancelled = [&stop](QProgressDialog&) { stop = true; };
  RunBesideEvents(
      owner_.data(),
      [&] {
        try {
          run = command([&stop] { return !stop; });
        } catch (...) {
          failure = std::current_exception();  // raised again here, as if run here
        }
      },
      &watch);
  if (failure) std::rethrow_exception(failure);
  // A Cancel that came after the command ended still ends the compare: nothing is shown.
  if (stop) run.stopped = true;
  return run;
}

}  // namespace tandrel
