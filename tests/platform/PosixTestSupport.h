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

}  // namespace tandrel::posixtest
