// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileTime.h"

namespace tandrel {

namespace {

// Days since 1970-01-01 to civil date (proleptic Gregorian), after H. Hinnant's algorithm.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  // Count from 0000-03-01, so that each year starts in March and a leap day falls at its end.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March: day 0 (1970-01-01) has doy 306, so mp 10, d 1, m 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next civil one: 1969
  // becomes 1970.
  year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

}  // namespace

bool FileTimeToSystemTime(FileTime time, SystemTime& out) {
  // On refusal `out` keeps what it held.
  if (time >> 63) return false;
  const std::uint64_t totalSeconds = time / kFileTimeTicksPerSecond;
  const auto ticks = static_cast<int>(time % kFileTimeTicksPerSecond);
  const auto unixSeconds = static_cast<std::int64_t>(totalSeconds) - kFileTimeEpochOffsetSeconds;
  std::int64_t days = unixSeconds / 86400;
  std::int64_t secondOfDay = unixSeconds % 86400;
  // Division truncates toward zero: one second before 1970 gives day 0, second -1, which becomes
  // day -1, second 86399.
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    --days;
  }
  CivilFromDays(days, out.Year, out.Month, out.Day);
  out.Hour = static_cast<int>(secondOfDay / 3600);
  out.Minute = static_cast<int>(secondOfDay / 60 % 60);
  out.Second = static_cast<int>(secondOfDay % 60);
  out.Milliseconds = ticks / 10000;
  return true;
}

FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  const std::int64_t sinceEpoch = seconds + kFileTimeEpochOffsetSeconds;
  // A negative count wraps modulo 2^64: -1 second gives 2^64 - 10000000, with the high bit set.
  return static_cast<FileTime>(sinceEpoch) * kFileTimeTicksPerSecond +
         static_cast<FileTime>(nanoseconds / 100);
}

}  // namespace tandrel
