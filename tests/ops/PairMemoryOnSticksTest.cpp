// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of a pair between a folder at home and a real stick (FAT through fusefat, exFAT
// through exfat-fuse on loop devices), whose file systems keep no file ids: a rename on the
// stick is found by size and time, the memory follows the stick to another mount place, and a
// re-formatted stick has none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/MemoryPlan.h"
#include "ops/PairRun.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/ops/RealOpsFixture.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel::opstest {
namespace {

// The names in a folder, in order.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names = posixtest::FolderNames(folder);
  std::sort(names.begin(), names.end());
  return names;
}

using posixtest::ScopedEnv;
using posixtest::ScratchVolume;
using posixtest::TempFolder;
using posixtest::WriteBytes;
using Kind = ScratchVolume::Kind;

constexpr std::int64_t kEven = 1700000000;

class PairMemoryOnSticksTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    posixtest::MakeFolders(home_ / "home");
    stick_ = MakeStick("1234ABCD");
    END_TEST_UNLESS_MOUNTED(stick_, whyNot_);
  }

  std::unique_ptr<ScratchVolume> MakeStick(const std::string& id) {
    ScratchVolume::Options options;
    options.uuid = GetParam() == Kind::Fat ? id : std::string();
    options.sizeMiB = 8;
    return ScratchVolume::Make(GetParam(), home_ / "stick", whyNot_, options);
  }

  void Both(const std::string& name, const std::string& contents, const std::string& stick) {
    for (const std::string& path : {home_ / ("home/" + name), stick + "/" + name}) {
      WriteBytes(path, contents);
      SetTimes(path, kEven, 0);
    }
  }

  std::vector<std::string> Lines(PosixPlatform& platform, PlanMemory* memory = nullptr) {
    MemoryLookup lookup;
    const PairPlan plan = WorkOutPlanWithMemory(platform, Request(), lookup);
    if (memory) *memory = plan.Memory;
    std::vector<std::string> lines;
    for (const PlanItem& item : plan.Items) lines.push_back(PlanLine(item));
    return lines;
  }

  static PlanRequest Request() {
    PlanRequest request;
    request.UpperFolder = "C:\\";
    request.LowerFolder = "D:\\";
    return request;
  }

  TempFolder home_;
  TempFolder state_;
  ScopedEnv stateHome_{"XDG_STATE_HOME", state_ / "state"};
  std::string whyNot_;
  std::unique_ptr<ScratchVolume> stick_;
};

TEST_P(PairMemoryOnSticksTest, ARenameIsRepeatedOnTheStickAndARenameOnItIsFoundBySizeAndTime) {
  const std::string stick = stick_->MountPoint();
  Both("a.txt", "aaa", stick);
  Both("b.txt", "bbbb", stick);
  Both("c.txt", "ccccc", stick);
  PosixPlatform platform({{'C', home_ / "home", DRIVE_FIXED}, {'D', stick, DRIVE_REMOVABLE}});
  ASSERT_FALSE(platform.KeepsFileIds("D:\\"));
  ASSERT_TRUE(RunPairUnattended(platform, Request()).MemoryKept);

  // Renamed at home: renamed on the stick, not copied.
  ASSERT_EQ(::rename((home_ / "home/b.txt").c_str(), (home_ / "home/b-renamed.txt").c_str()), 0);
  EXPECT_EQ(Lines(platform), std::vector<std::string>{">> b.txt -> b-renamed.txt"});
  UnattendedRun run = RunPairUnattended(platform, Request());
  EXPECT_EQ(run.Report.Moved, 1u);
  EXPECT_EQ(run.Report.ToLower, 0u);
  EXPECT_EQ(Names(stick), (std::vector<std::string>{"a.txt", "b-renamed.txt", "c.txt"}));

  // Renamed on the stick, whose file system keeps no ids: found by size and time. (fusefat
  // gives a renamed file the time of the rename a moment later, so there it is a new file.)
  if (GetParam() != Kind::Exfat) return;
  ASSERT_EQ(::rename((stick + "/c.txt").c_str(), (stick + "/c-renamed.txt").c_str()), 0);
  EXPECT_EQ(Lines(platform), std::vector<std::string>{"<< c.txt -> c-renamed.txt"});
  run = RunPairUnattended(platform, Request());
  EXPECT_EQ(run.Report.Moved, 1u);
  EXPECT_EQ(Names(home_ / "home"),
            (std::vector<std::string>{"a.txt", "b-renamed.txt", "c-renamed.txt"}));
  EXPECT_EQ(Lines(platform), std::vector<std::string>{});
}

TEST_P(PairMemoryOnSticksTest, TheMemoryFollowsTheStickAndNotAReformattedOne) {
  const std::string stick = stick_->MountPoint();
  Both("a.txt", "aaa", stick);
  Both("b.txt", "bbbb", stick);
  {
    PosixPlatform platform({{'C', home_ / "home", DRIVE_FIXED}, {'D', stick, DRIVE_REMOVABLE}});
    ASSERT_TRUE(RunPairUnattended(platform, Request()).MemoryKept);
  }
  ::unlink((home_ / "home/a.txt").c_str());
  // The same stick plugged in at another place, under another letter.
  const std::string elsewhere = home_ / "elsewhere";
  ASSERT_TRUE(stick_->MoveTo(elsewhere, whyNot_)) << whyNot_;
  {
    PosixPlatform platform({{'C', home_ / "home", DRIVE_FIXED}, {'E', elsewhere, DRIVE_REMOVABLE}});
    PlanRequest request = Request();
    request.LowerFolder = "E:\\";
    MemoryLookup lookup;
    const PairPlan plan = WorkOutPlanWithMemory(platform, request, lookup);
    EXPECT_EQ(plan.Memory, PlanMemory::Used);
    ASSERT_EQ(plan.Items.size(), 1u);
    EXPECT_EQ(PlanLine(plan.Items[0]), ">- a.txt");
  }
  ASSERT_TRUE(stick_->MoveTo(stick, whyNot_)) << whyNot_;
  // Another stick at the old place, with the same files: a new pair, no deletion.
  stick_.reset();
  stick_ = MakeStick("5678ABCD");
  ASSERT_TRUE(stick_) << whyNot_;
  Both("a.txt", "aaa", stick_->MountPoint());
  ::unlink((home_ / "home/a.txt").c_str());
  PosixPlatform platform(
      {{'C', home_ / "home", DRIVE_FIXED}, {'D', stick_->MountPoint(), DRIVE_REMOVABLE}});
  PlanMemory memory = PlanMemory::Used;
  EXPECT_EQ(Lines(platform, &memory), (std::vector<std::string>{"< a.txt", "> b.txt"}));
  EXPECT_EQ(memory, PlanMemory::None);
}

INSTANTIATE_TEST_SUITE_P(Sticks, PairMemoryOnSticksTest, ::testing::Values(Kind::Fat, Kind::Exfat),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                           return std::string(param.param == Kind::Fat ? "Fat" : "Exfat");
                         });

}  // namespace
}  // namespace tandrel::opstest
