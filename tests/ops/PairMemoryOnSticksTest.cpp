// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of a pair between a folder at home and a real stick (FAT through fusefat, exFAT
// through exfat-fuse on loop devices), whose file systems keep no file ids: a rename on the
// stick is found by size and time, the memory follows the stick to another mount place, and a
// re-formatted stick has none.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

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
    if (!stick_) {
      if (posixtest::MountsMustWork()) FAIL() << whyNot_;
      GTEST_SKIP() << whyNot_;
    }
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

TEST_P(PairMemoryOnSticksTest, ARenameOnTheStickIsFoundBySizeAndTime) {
  const std::string stick = stick_->MountPoint();
  Both("a.txt", "aaa", stick);
  Both("b.txt", "bbbb", stick);
  PosixPlatform platform({{'C', home_ / "home", DRIVE_FIXED}, {'D', stick, DRIVE_REMOVABLE}});
  ASSERT_FALSE(platform.KeepsFileIds("D:\\"));
  ASSERT_TRUE(RunPairUnattended(platform, Request()).MemoryKept);
  ASSERT_EQ(::rename((stick + "/b.txt").c_str(), (stick + "/b-renamed.txt").c_str()), 0);
  EXPECT_EQ(Lines(platform), std::vector<std::string>{"<< b.txt -> b-renamed.txt"});
  const UnattendedRun run = RunPairUnattended(platform, Request());
  EXPECT_EQ(run.Report.Moved, 1u);
  EXPECT_EQ(posixtest::FolderNames(home_ / "home"),
            (std::vector<std::string>{"a.txt", "b-renamed.txt"}));
  EXPECT_TRUE(Lines(platform).empty());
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
  // The same stick seen at another place, under another letter.
  const std::string elsewhere = home_ / "elsewhere";
  posixtest::MakeFolders(elsewhere);
  ASSERT_EQ(::mount(stick.c_str(), elsewhere.c_str(), nullptr, MS_BIND, nullptr), 0);
  {
    PosixPlatform platform({{'C', home_ / "home", DRIVE_FIXED}, {'D', elsewhere, DRIVE_REMOVABLE}});
    PlanMemory memory = PlanMemory::None;
    EXPECT_EQ(Lines(platform, &memory), std::vector<std::string>{">- a.txt"});
    EXPECT_EQ(memory, PlanMemory::Used);
  }
  ASSERT_EQ(::umount2(elsewhere.c_str(), MNT_DETACH), 0);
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
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param == Kind::Fat ? "Fat" : "Exfat");
                         });

}  // namespace
}  // namespace tandrel::opstest
