// SPDX-License-Identifier: GPL-3.0-or-later
// File times: 100-nanosecond intervals since 1601-01-01 00:00 UTC, and their calendar fields.
#pragma once

#include <cstdint>

namespace tandrel {

using FileTime = std::uint64_t;

struct SystemTime {
  int Year = 0;
  int Month = 0;   // 1..12
  int Day = 0;     // 1..31
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Milliseconds = 0;
};

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t kFileTimeEpochOffsetSeconds = 11644473600;
inline constexpr std::uint64_t kFileTimeTicksPerSecond = 10000000;

// Calendar fields of a file time; false for times the calendar cannot hold (the high bit set).
bool FileTimeToSystemTime(FileTime time, SystemTime& out);

// A file time from seconds and nanoseconds since 1970 (what the host keeps); times before 1601
// give a value with the high bit set, which FileTimeToSystemTime refuses.
FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace tandrel
