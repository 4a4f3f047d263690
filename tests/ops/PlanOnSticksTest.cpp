// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of a pair between a folder at home and a real FAT stick (fusefat on a loop device),
// which keeps times to two seconds and in local time; and names that a stick (exFAT, FAT) takes
// for one, paired in the plan as the marks pair them, while a disk that tells case apart (ext4)
// keeps them apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/PairPlan.h"
#include "ops/PlanRun.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/ops/RealOpsFixture.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel::opstest {
namespace {

using posixtest::ReadBytes;
using posixtest::ScratchVolume;
using posixtest::WriteBytes;
using Kind = ScratchVolume::Kind;
using Lines = std::vector<std::string>;

Lines LinesOf(const PairPlan& plan) {
  Lines lines;
  for (const PlanItem& item : plan.Items) lines.push_back(PlanLine(item));
  return lines;
}

// The names of a folder that are not hidden (a trash folder may sit on the stick) nor ext4's
// lost+found, sorted.
Lines VisibleNames(const std::string& folder) {
  Lines names;
  for (const std::string& name : posixtest::FolderNames(folder))
    if (name[0] != '.' && name != "lost+found") names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// The pair's plan, the upper folder at home (C:) and the lower one on the volume (D:).
PairPlan PlanOf(PosixPlatform& platform) {
  PlanRequest request;
  request.UpperFolder = "C:\\";
  request.LowerFolder = "D:\\";
  return WorkOutPlan(platform, request);
}

TEST(PlanOnSticksTest, TwoSecondStepsAreTheSameAndAnHourApartIsForTheUser) {
  posixtest::TempFolder home;
  // The pair's folders differ in length and depth: a folder at home, the stick's top.
  posixtest::MakeFolders(home / "home/work/pair");
  MAKE_SCRATCH_VOLUME(volume, Kind::Fat, home / "stick");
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

struct FoldedCase {
  const char* title;
  Kind kind;
  const char* homeFile;  // at home; the stick's name differs only in case
  const char* stickFile;
  const char* homeFolder;
  const char* stickFolder;
};

class PlanFoldsAsTheStickDoes : public ::testing::TestWithParam<FoldedCase> {};

// One pair, newer over older, whose run replaces the file each name reaches on the stick and
// leaves every name spelled as it was; a folder of another spelling is compared inside.
TEST_P(PlanFoldsAsTheStickDoes, NamesTheStickTakesForOneAreOnePair) {
  const FoldedCase& c = GetParam();
  const std::string home = TestHome() + "/plan-folded-" + c.title;
  posixtest::RemoveTree(home);
  posixtest::MakeFolders(home + "/home/" + c.homeFolder);
  MAKE_SCRATCH_VOLUME(volume, c.kind, home + "/stick");
  const std::string stick = volume->MountPoint();
  posixtest::MakeFolders(stick + "/" + c.stickFolder);
  const std::string homeFile = home + "/home/" + c.homeFile;
  const std::string homeInner = home + "/home/" + c.homeFolder + "/inner.txt";
  const std::string stickFile = stick + "/" + c.stickFile;
  const std::string stickInner = stick + "/" + c.stickFolder + "/inner.txt";
  WriteBytes(homeFile, "newer at home");
  WriteBytes(homeInner, "newer inside");
  WriteBytes(stickFile, "older");
  WriteBytes(stickInner, "older inside");
  for (const std::string& path : {homeFile, homeInner}) SetTimes(path, 1700000100, 0);
  for (const std::string& path : {stickFile, stickInner}) SetTimes(path, 1700000000, 0);
  PosixPlatform platform({{'C', home + "/home", DRIVE_FIXED}, {'D', stick, DRIVE_FIXED}});

  const PairPlan plan = PlanOf(platform);
  ASSERT_EQ(LinesOf(plan), (Lines{std::string("> ") + c.homeFile,
                                  std::string("> ") + c.homeFolder + "\\inner.txt"}));
  EXPECT_EQ(plan.Items[0].LowerPath, c.stickFile);
  EXPECT_EQ(plan.Items[1].LowerPath, std::string(c.stickFolder) + "\\inner.txt");
  EXPECT_EQ(plan.Items[0].Reason, PlanReason::UpperNewer);

  RunOptions options;
  options.ToTrash = false;
  const RunReport report = RunPlan(platform, plan, {}, options);
  EXPECT_EQ(report.ToLower, 2u);
  EXPECT_TRUE(report.Skipped.empty());
  EXPECT_EQ(ReadBytes(stickFile), "newer at home");
  EXPECT_EQ(ReadBytes(stickInner), "newer inside");
  EXPECT_EQ(VisibleNames(stick), (Lines{c.stickFile, c.stickFolder}));
  EXPECT_EQ(VisibleNames(home + "/home"), (Lines{c.homeFile, c.homeFolder}));
  EXPECT_EQ(LinesOf(PlanOf(platform)), Lines{}) << "the pair is in step";
}

INSTANTIATE_TEST_SUITE_P(
    Sticks, PlanFoldsAsTheStickDoes,
    ::testing::Values(FoldedCase{"exfat", Kind::Exfat, "\xC3\x84.txt", "\xC3\xA4.txt",  // Ä ä
                                 "\xC3\x96", "\xC3\xB6"},                            // Ö ö
                      // fusefat takes no names beyond ASCII.
                      FoldedCase{"fat", Kind::Fat, "Report.txt", "REPORT.TXT", "Stuff", "STUFF"}),
    [](const auto& param) { return std::string(param.param.title); });

// A disk that tells case apart keeps the plan as it was: a to z fold, nothing else.
TEST(PlanOnCaseSensitiveDisksTest, OnlyTheLettersAToZFold) {
  const std::string home = TestHome() + "/plan-sensitive";
  posixtest::RemoveTree(home);
  posixtest::MakeFolders(home + "/home");
  MAKE_SCRATCH_VOLUME(volume, Kind::Ext4, home + "/disk");
  // A folder of its own, apart from ext4's lost+found.
  const std::string disk = volume->MountPoint() + "/d";
  posixtest::MakeFolders(disk);
  WriteBytes(home + "/home/a.txt", "a at home");
  WriteBytes(disk + "/A.TXT", "A on the disk");
  WriteBytes(home + "/home/\xC3\x84.txt", "upper");
  WriteBytes(disk + "/\xC3\xA4.txt", "lower");
  SetTimes(home + "/home/a.txt", 1700000100, 0);
  SetTimes(disk + "/A.TXT", 1700000000, 0);
  PosixPlatform platform({{'C', home + "/home", DRIVE_FIXED}, {'D', disk, DRIVE_FIXED}});
  EXPECT_EQ(LinesOf(PlanOf(platform)),
            (Lines{"> a.txt", "> \xC3\x84.txt", "< \xC3\xA4.txt"}));
}

}  // namespace
}  // namespace tandrel::opstest
