// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileTime.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

// Besides the Unix epoch, the rows cover the leap day of 2000, the first instant of 1601 and the
// last second of 9999. In the second row 899629387 is 10412 days and 32587 seconds, hence
// 09:03:07, and 900000000 ns become 900 ms.
TEST(FileTime, CalendarFieldsOfKnownTimes) {
  struct Case {
    std::int64_t unixSeconds;
    std::int64_t nanoseconds;
    SystemTime expected;
  } cases[] = {
      {0, 0, {1970, 1, 1, 0, 0, 0, 0}},
      {899629387, 900000000, {1998, 7, 5, 9, 3, 7, 900}},
      {951782400, 0, {2000, 2, 29, 0, 0, 0, 0}},
      {-kFileTimeEpochOffsetSeconds, 0, {1601, 1, 1, 0, 0, 0, 0}},
      {253402300799, 0, {9999, 12, 31, 23, 59, 59, 0}},
  };
  for (const auto& c : cases) {
    SystemTime st;
    // A failed conversion ends the test, so its fields are not compared.
    ASSERT_TRUE(FileTimeToSystemTime(FileTimeFromUnix(c.unixSeconds, c.nanoseconds), st));
    EXPECT_EQ(st.Year, c.expected.Year) << c.unixSeconds;
    EXPECT_EQ(st.Month, c.expected.Month) << c.unixSeconds;
    EXPECT_EQ(st.Day, c.expected.Day) << c.unixSeconds;
    EXPECT_EQ(st.Hour, c.expected.Hour) << c.unixSeconds;
    EXPECT_EQ(st.Minute, c.expected.Minute) << c.unixSeconds;
    EXPECT_EQ(st.Second, c.expected.Second) << c.unixSeconds;
    EXPECT_EQ(st.Milliseconds, c.expected.Milliseconds) << c.unixSeconds;
  }
}

// One second before the earliest time accepted above is refused.
TEST(FileTime, TimesBefore1601CannotBeConverted) {
  SystemTime st;
  EXPECT_FALSE(FileTimeToSystemTime(FileTimeFromUnix(-kFileTimeEpochOffsetSeconds - 1, 0), st));
}

}  // namespace
}  // namespace tandrel
