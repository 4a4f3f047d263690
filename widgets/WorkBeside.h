// SPDX-License-Identifier: GPL-3.0-or-later
// Work that runs on a thread of its own while the window's events go on: the window takes no
// input meanwhile (its close box waits too), and work that takes longer than a moment shows a
// progress window owned by the window, which alone takes input until Cancel.
#pragma once

#include <QProgressDialog>
#include <QWidget>

#include <functional>

namespace tandrel {

// How long work runs before its progress window shows.
inline constexpr int kProgressShowAfterMs = 500;
// How often a shown progress window is brought up to date.
inline constexpr int kProgressUpdateMs = 100;

// The progress window of a piece of work: its object name (for the tests to find it), what
// brings it up to date (its label and value, on the window's thread), and what Cancel does
// (asks the work to stop; the window waits for the work to end all the same).
struct ProgressWatch {
  const char* ObjectName = "Progress";
  std::function<void(QProgressDialog& window)> Update;
  std::function<void(QProgressDialog& window)> Cancelled;
};

// Runs `work` on a thread of its own and returns when it has ended. With `watch`, a progress
// window of range 0..1000 shows after kProgressShowAfterMs; without, nothing shows. `work`
// must not throw.
void RunBesideEvents(QWidget* owner, const std::function<void()>& work,
                     const ProgressWatch* watch);

}  // namespace tandrel
