// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of a pair between a folder at home and a real FAT stick (fusefat on a loop device),
// which keeps times to two seconds and in local time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PairPlan.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/ops/RealOpsFixture.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel::opstest {
namespace {

using posixtest::ScratchVolume;
using posixtest::WriteBytes;

TEST(PlanOnSticksTest, TwoSecondStepsAreTheSameAndAnHourApartIsForTheUser) {
  posixtest::TempFolder home;
  // The pair's folders differ in length and depth: a folder at home, the stick's top.
  posixtest::MakeFolders(home / "home/work/pair");
  std::string whyNot;
  const auto volume = ScratchVolume::Make(ScratchVolume::Kind::Fat, home / "stick", whyNot);
  if (!volume) {
    if (posixtest::MountsMustWork()) FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
  }
  const std::string stick = volume->MountPoint();
  struct Pair {
    const char* name;
    std::int64_t homeSeconds;
    long homeNanoseconds;
    std::int64_t stickSeconds;
  };
  // The stick keeps even seconds only.
  const std::vector<Pair> pairs = {
      {"odd.txt", 1700000001, 700000000, 1700000000},  // within the stick's step: the same
      {"hour.txt", 1700000000, 0, 1700003600},        // an hour apart: a change of summer time?
      {"newer.txt", 1700000600, 0, 1700000000},
  };
  for (const Pair& p : pairs) {
    WriteBytes(home / (std::string("home/work/pair/") + p.name), "x");
    SetTimes(home / (std::string("home/work/pair/") + p.name), p.homeSeconds, p.homeNanoseconds);
    WriteBytes(stick + "/" + p.name, "x");
    SetTimes(stick + "/" + p.name, p.stickSeconds, 0);
  }
  PosixPlatform platform({{'C', home / "home", DRIVE_FIXED}, {'D', stick, DRIVE_REMOVABLE}});
  PlanRequest request;
  request.UpperFolder = "C:\\work\\pair\\";
  request.LowerFolder = "D:\\";
  const PairPlan plan = WorkOutPlan(platform, request);
  std::vector<std::string> lines;
  for (const PlanItem& item : plan.Items) lines.push_back(PlanLine(item));
  EXPECT_EQ(lines, (std::vector<std::string>{"? hour.txt", "> newer.txt"}));
  ASSERT_FALSE(plan.Items.empty());
  EXPECT_EQ(plan.Items[0].Reason, PlanReason::HourApart);
}

}  // namespace
}  // namespace tandrel::opstest
