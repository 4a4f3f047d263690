// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the POSIX platform tests: the host-file helpers and a platform whose drive C: is
// a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include "platform/posix/PosixPlatform.h"
#include "tests/platform/HostFiles.h"

namespace tandrel::posixtest {

// A platform whose drive C: is a fresh temporary folder.
class PosixPlatformTest : public ::testing::Test {
 protected:
  PosixPlatformTest() : platform_({{'C', root_.Path(), DRIVE_FIXED}}) {}
  std::string Host(const std::string& relative) const { return root_ / relative; }

  TempFolder root_;
  PosixPlatform platform_;
};

// GIO reads HOME and XDG_DATA_HOME once per process: one home for the whole test program, set
// before anything uses GIO, with a folder "drive" on the same file system as its trash.
inline const std::string& TrashTestHome() {
  static TempFolder home;
  static const bool set = [] {
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::mkdir((home / "drive").c_str(), 0755);
    return true;
  }();
  (void)set;
  return home.Path();
}

}  // namespace tandrel::posixtest
