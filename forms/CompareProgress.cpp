// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/CompareProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include "widgets/ProgressWindow.h"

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
    : platform_(platform), owner_(owner), keepOpen_(owner) {
  clock_.start();
}

WatchedCompareWaiter::~WatchedCompareWaiter() = default;

bool WatchedCompareWaiter::KeepWaiting(const std::string& upperPath,
                                       const std::string& lowerPath) {
  if (cancelled_) return false;
  if (!window_ && clock_.elapsed() >= kShowAfterMs) {
    window_ = MakeProgressWindow(owner_.data(), kWindowName);
    window_->setRange(0, 0);  // no end to show: the command says nothing of its progress
    window_->setLabelText(WhatIsCompared(platform_, upperPath, lowerPath));
    QObject::connect(window_.get(), &QProgressDialog::canceled, [this] { cancelled_ = true; });
    window_->show();
  }
  // Input is taken only by the window while it shows; until then the main window's input
  // waits, as it does for the whole compare when no window shows.
  const bool takeInput = window_ && window_->isVisible();
  QCoreApplication::processEvents(takeInput ? QEventLoop::AllEvents
                                            : QEventLoop::ExcludeUserInputEvents);
  return !cancelled_;
}

}  // namespace tandrel
