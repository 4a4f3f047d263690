// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WriteTimes.h"

#include <gtest/gtest.h>

#include "core/FileList.h"
#include "core/Marking.h"
#include "tests/fake/FakePlatform.h"

namespace tandrel {
namespace {

constexpr FileTime kMilli = kFileTimeTicksPerSecond / 1000;

TEST(CompareWriteTimesTest, ATimeStepMakesCloseTimesTheSameAndLeavesOthersToTheTexts) {
  FakePlatform fake;
  const FileTime base = FakePlatform::Time(2024, 3, 5, 10, 20, 30);
  const struct Case {
    const char* title;
    FileTime first, second, tolerance;
    int expected;
  } cases[] = {
      {"exact rule: a second apart", base + 1000 * kMilli, base, 0, +1},
      {"exact rule: the same second", base + 900 * kMilli, base + 100 * kMilli, 0, 0},
      {"FAT: an odd second stored one step lower", base + 1700 * kMilli, base, kFatTimeStep, 0},
      {"FAT: just under two seconds", base + 1999 * kMilli, base, kFatTimeStep, 0},
      {"FAT: a driver that rounds up", base, base + 1500 * kMilli, kFatTimeStep, 0},
      {"FAT: two seconds apart", base + 2000 * kMilli, base, kFatTimeStep, +1},
      {"FAT: three seconds earlier", base, base + 3000 * kMilli, kFatTimeStep, -1},
      {"FAT: an hour apart (a daylight-saving shift) is no match", base + 3600 * 1000 * kMilli,
       base, kFatTimeStep, +1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(CompareWriteTimes(c.first, TimeText(fake, c.first), c.second,
                                TimeText(fake, c.second), c.tolerance),
              c.expected);
  }
  // A time the calendar cannot hold is never within a step of a real one.
  const FileTime before1601 = FileTime{1} << 63;
  EXPECT_EQ(CompareWriteTimes(before1601, kUnknownTimeText, base, TimeText(fake, base),
                              kFatTimeStep),
            -1);
}

TEST(CompareWriteTimesTest, ThePairTakesTheCoarserStep) {
  EXPECT_EQ(PairTolerance(0, 0), 0u);
  EXPECT_EQ(PairTolerance(kFatTimeStep, 0), kFatTimeStep);
  EXPECT_EQ(PairTolerance(0, kFatTimeStep), kFatTimeStep);
}

// A folder at home (C:) beside a stick with a FAT file system (F:), and one beside another
// home folder: the marks take the stick's 2-second steps only where the stick takes part.
TEST(CompareWriteTimesTest, MarksOnAFatStickAllowItsTimeStep) {
  FakePlatform fake;
  fake.AddDrive('C');
  fake.AddDrive('F', DRIVE_REMOVABLE);
  fake.fatDrives = {'F'};
  const FileTime t = FakePlatform::Time(2024, 3, 5, 10, 20, 30);
  fake.AddFile("C:\\HOME\\odd.txt", 1, t + kFileTimeTicksPerSecond + 700 * kMilli);
  fake.AddFile("F:\\STICK\\odd.txt", 1, t);
  fake.AddFile("C:\\HOME\\edited.txt", 1, t + 5 * kFileTimeTicksPerSecond);
  fake.AddFile("F:\\STICK\\edited.txt", 1, t);
  fake.AddFile("C:\\OTHER\\odd.txt", 1, t);

  ListItems home, stick, other;
  FillFileList(fake, "C:\\HOME\\", home);
  FillFileList(fake, "F:\\STICK\\", stick);
  FillFileList(fake, "C:\\OTHER\\", other);
  EXPECT_EQ(stick.TimeStep(), kFatTimeStep);
  EXPECT_EQ(home.TimeStep(), 0u);

  MarkListPair(home, stick);
  EXPECT_EQ(home[0].Caption, "edited.txt");
  EXPECT_EQ(home[0].ImageIndex, cmNewer);
  EXPECT_EQ(stick[0].ImageIndex, cmOlder);
  EXPECT_EQ(home[1].ImageIndex, cmSame);
  EXPECT_EQ(stick[1].ImageIndex, cmSame);

  // Between two folders at home the exact rule stands.
  MarkListPair(home, other);
  EXPECT_EQ(home[1].Caption, "odd.txt");
  EXPECT_EQ(home[1].ImageIndex, cmNewer);
  EXPECT_EQ(other[0].ImageIndex, cmOlder);
}

}  // namespace
}  // namespace tandrel
