// SPDX-License-Identifier: GPL-3.0-or-later
// Reaching the window system: Qt ends a program whose display cannot be reached with an abort
// and several lines about plugins; the user gets one clear line and exit code 1 instead.
#pragma once

namespace tandrel {

inline constexpr int kNoDisplayExitCode = 1;

// Kept for the life of the application object's construction: a fatal message of the toolkit
// then prints one line on standard error and ends the program with kNoDisplayExitCode; its
// other messages wait, and are passed on when the window system was reached.
class WindowSystemGuard {
 public:
  WindowSystemGuard();
  ~WindowSystemGuard();
  WindowSystemGuard(const WindowSystemGuard&) = delete;
  WindowSystemGuard& operator=(const WindowSystemGuard&) = delete;
};

}  // namespace tandrel
