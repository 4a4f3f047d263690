// SPDX-License-Identifier: GPL-3.0-or-later
// The plan that brings a pair of real folders in step: what goes down, what goes up, what is
// left to the user, and what could not be looked at.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/PairPlan.h"
#include "tests/core/FolderPairTrees.h"
#include "tests/platform/HostFiles.h"

namespace tandrel::steptest {
namespace {

class PairPlanTest : public FolderPairTest {
 protected:
  // Folders of different lengths and depths, as every real pair has them: a path below one
  // is never cut by the other's length.
  PairPlanTest() { lowerRoot_ = "lower/pair/T"; }

  // Covers the whole pair with no exclusions. Tests that need a depth limit, attributes, a filter
  // or a single entry set them on the returned copy before planning.
  PlanRequest PairRequest() const {
    PlanRequest request;
    request.UpperFolder = DriveFolder(upperRoot_);
    request.LowerFolder = DriveFolder(lowerRoot_);
    return request;
  }

  // Keeps the plan's own order, so comparing the lines checks the order as well as the content. A
  // line starts with ">" for upper to lower, "<" for lower to upper and "?" for a conflict, and a
  // folder's path ends in a backslash.
  static std::vector<std::string> Lines(const PairPlan& plan) {
    std::vector<std::string> lines;
    for (const PlanItem& item : plan.Items) lines.push_back(PlanLine(item));
    return lines;
  }
};

// Two trees and the exact lines expected from them. The name also becomes part of the test's name,
// so it has to be unique and made of letters and digits only.
struct PlanCase {
  const char* name;
  std::vector<Node> upper;
  std::vector<Node> lower;
  std::vector<std::string> lines;
};

class PairPlanCases : public PairPlanTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(PairPlanCases, ThePlanIsWhatDiffers) {
  const PlanCase& c = GetParam();
  Make(c.upper, c.lower);
  const PairPlan plan = WorkOutPlan(platform_, PairRequest());
  // An exact match: a missing, extra or reordered line fails the case. The checks after it hold
  // for the whole table because no case has links, unreadable folders or a filter.
  EXPECT_EQ(Lines(plan), c.lines);
  EXPECT_TRUE(plan.Notices.empty());
  EXPECT_FALSE(plan.Cancelled);
  EXPECT_FALSE(plan.Excluding);
  EXPECT_EQ(plan.LeftOut, 0u);
}

// In the depth case up.txt is 60 seconds newer above and gets ">", while down.txt is 60 seconds
// newer below and gets "<"; down.txt is listed first, by path. With equal times and different
// sizes neither side is newer, hence "?". Times of 0.1 and 0.9 seconds past the same second count
// as equal and give no line.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairPlanCases,
    ::testing::Values(
        PlanCase{"InStep", {F("a.txt"), F("s/b.txt")}, {F("a.txt"), F("s/b.txt")}, {}},
        PlanCase{"NewerOnEitherSideAtDepthFive",
                 {F("a/b/c/d/e/up.txt", kBase + 60), F("a/b/c/d/e/down.txt")},
                 {F("a/b/c/d/e/up.txt"), F("a/b/c/d/e/down.txt", kBase + 60)},
                 {"< a\\b\\c\\d\\e\\down.txt", "> a\\b\\c\\d\\e\\up.txt"}},
        PlanCase{"FilesAtTheTopToo",
                 {F("top.txt", kBase + 5)},
                 {F("top.txt")},
                 {"> top.txt"}},
        PlanCase{"AFileOnOneSide", {F("s/only.txt")}, {D("s")}, {"> s\\only.txt"}},
        PlanCase{"AFolderOnOneSideWithAllItHolds",
                 {D("s")},
                 {F("s/new/f.txt"), D("s/new/empty"), F("s/new/deep/g.txt")},
                 {"< s\\new\\", "< s\\new\\deep\\", "< s\\new\\deep\\g.txt", "< s\\new\\empty\\",
                  "< s\\new\\f.txt"}},
        PlanCase{"TheSameTimeAndAnotherSizeIsAConflict",
                 {FC("c.txt", "longer")},
                 {FC("c.txt", "x")},
                 {"? c.txt"}},
        PlanCase{"WithinOneSecondTheMarksSayTheSame",
                 {F("t.txt", kBase, 100'000'000)},
                 {F("t.txt", kBase, 900'000'000)},
                 {}},
        PlanCase{"NamesakesOfAnotherCaseKeepTheirOwnSpelling",
                 {F("Sub/Report.TXT", kBase + 9)},
                 {F("SUB/report.txt")},
                 {"> Sub\\Report.TXT"}}),
    [](const ::testing::TestParamInfo<PlanCase>& row) { return std::string(row.param.name); });

TEST_F(PairPlanTest, EachSideKeepsItsOwnSpellingOfTheNamesakes) {
  Make({F("Sub/Report.TXT")}, {F("SUB/report.txt", kBase + 9)});
  const PairPlan plan = WorkOutPlan(platform_, PairRequest());
  ASSERT_EQ(plan.Items.size(), 1u);
  const PlanItem& item = plan.Items[0];
  EXPECT_EQ(item.UpperPath, "Sub\\Report.TXT");
  EXPECT_EQ(item.LowerPath, "SUB\\report.txt");
  EXPECT_EQ(item.Direction, PlanDirection::LowerToUpper);
  EXPECT_EQ(item.Reason, PlanReason::LowerNewer);
  // Times are in file time ticks, so the nine seconds given to the lower file must be scaled
  // before they are compared.
  EXPECT_EQ(item.Upper.Time, item.Lower.Time - 9 * kFileTimeTicksPerSecond);
  EXPECT_EQ(item.Upper.Size, 1);
}

TEST_F(PairPlanTest, AFolderOnOneSideComesBeforeWhatItHolds) {
  Make({F("z/a.txt"), F("z/b/c.txt")}, {});
  const PairPlan plan = WorkOutPlan(platform_, PairRequest());
  // Asserted rather than expected, because the checks below index into the items. The folder has
  // to precede its contents so that working through the plan in order never meets a file before
  // the folder it belongs in.
  ASSERT_EQ(Lines(plan),
            (std::vector<std::string>{"> z\\", "> z\\a.txt", "> z\\b\\", "> z\\b\\c.txt"}));
  EXPECT_TRUE(plan.Items[0].Folder);
  EXPECT_FALSE(plan.Items[0].Lower.Exists);
  EXPECT_FALSE(plan.Items[1].Folder);
  EXPECT_EQ(plan.Items[1].Upper.Size, 1);
}

TEST_F(PairPlanTest, HiddenEntriesFollowTheListsAttributes) {
  Make({F(".hidden.txt"), F("shown.txt")}, {});
  PlanRequest request = PairRequest();
  // The leading dot makes .hidden.txt a hidden entry here. Taking faHidden out of the mask drops
  // it from the plan without needing an exclude rule.
  request.Attributes = faAnyFile & ~faHidden;
  EXPECT_EQ(Lines(WorkOutPlan(platform_, request)), (std::vector<std::string>{"> shown.txt"}));
}

TEST_F(PairPlanTest, ExcludedEntriesAreLeftOut) {
  // A namesake left out on both sides, and its folder, count once each.
  Make({F("keep.txt"), F("scratch.tmp", kBase + 4), F(".git/HEAD"), F("s/x.tmp")},
       {F("scratch.tmp"), F(".git/HEAD", kBase + 4)});
  PlanRequest request = PairRequest();
  // Given the same two folders as the request, since patterns are matched against paths below
  // them. It is held as non-const so that the tally can be switched on before the request takes
  // it.
  auto rules = std::make_shared<ExcludeFilter>(
      platform_, ExcludeSettings{{"*.tmp", ".git\\"}, false}, request.UpperFolder,
      request.LowerFolder);
  rules->TallyLeftOut();
  request.Exclude = rules;
  const PairPlan plan = WorkOutPlan(platform_, request);
  // The folder s still goes across although its only file is left out: excluding what a folder
  // holds does not exclude the folder.
  EXPECT_EQ(Lines(plan), (std::vector<std::string>{"> keep.txt", "> s\\"}));
  EXPECT_TRUE(plan.Excluding);
  EXPECT_EQ(plan.LeftOut, 3u) << "scratch.tmp, .git\\ and s\\x.tmp";
}

TEST_F(PairPlanTest, PathPatternsHoldInsideAFolderOnOneSide) {
  // A pattern with a backslash inside names a path below the pair's folders, also where that
  // path lies in a folder that goes across whole; the same name elsewhere stays in.
  const std::vector<std::string> patterns{"docs\\build\\", "docs\\*.pdf", "\\top.log"};
  for (const bool lowerSide : {false, true}) {
    SCOPED_TRACE(lowerSide ? "in the lower folder" : "in the upper folder");
    // Both rounds share one root, so the trees of the round before must go first or they would
    // appear as namesakes and change the plan.
    posixtest::RemoveTree(Host("u"));
    posixtest::RemoveTree(Host("lower"));
    const std::vector<Node> tree{F("docs/build/out.o"), F("docs/a.pdf"), F("docs/keep.txt"),
                                 F("docs/sub/b.pdf"), F("docs/sub/build/kept.o"),
                                 F("docs/top.log")};
    Make(lowerSide ? std::vector<Node>{} : tree, lowerSide ? tree : std::vector<Node>{});
    PlanRequest request = PairRequest();
    request.Exclude = std::make_shared<ExcludeFilter>(platform_, ExcludeSettings{patterns, false},
                                                      request.UpperFolder, request.LowerFolder);
    const std::string arrow = lowerSide ? "< " : "> ";
    std::vector<std::string> expected;
    for (const char* path : {"docs\\", "docs\\keep.txt", "docs\\sub\\", "docs\\sub\\b.pdf",
                             "docs\\sub\\build\\", "docs\\sub\\build\\kept.o",
                             "docs\\top.log"})
      expected.push_back(arrow + path);
    EXPECT_EQ(Lines(WorkOutPlan(platform_, request)), expected);
  }
}

TEST_F(PairPlanTest, LinksToFoldersAreNotFollowedAndSaidSo) {
  // The link leads from s back to its parent, so following it would come round to s again without
  // end. The real folder of the same name below gets no line either; only f.txt is planned.
  Make({L("s/loop", ".."), F("s/f.txt", kBase + 3)}, {D("s/loop"), F("s/f.txt")});
  const PairPlan plan = WorkOutPlan(platform_, PairRequest());
  EXPECT_EQ(Lines(plan), (std::vector<std::string>{"> s\\f.txt"}));
  ASSERT_EQ(plan.Notices.size(), 1u);
  EXPECT_EQ(plan.Notices[0].Why, StepCollector::Unseen::LinkNotFollowed);
  EXPECT_EQ(plan.Notices[0].Path, "C:\\u\\T\\s\\loop");
}

TEST_F(PairPlanTest, ALinkInAFolderOnOneSideIsNotFollowed) {
  Make({F("s/f.txt"), L("s/up", "..")}, {});
  const PairPlan plan = WorkOutPlan(platform_, PairRequest());
  // The link itself gets no line, even though the folder around it goes across whole.
  EXPECT_EQ(Lines(plan), (std::vector<std::string>{"> s\\", "> s\\f.txt"}));
  ASSERT_EQ(plan.Notices.size(), 1u);
  EXPECT_EQ(plan.Notices[0].Why, StepCollector::Unseen::LinkNotFollowed);
}

TEST_F(PairPlanTest, AnUnreadableFolderIsReportedAndTheRestPlanned) {
  Make({F("closed/secret.txt", kBase + 5), F("open/f.txt", kBase + 5)},
       {F("closed/secret.txt"), F("open/f.txt")});
  posixtest::GiveToUnprivilegedUser(root_.Path());
  ::chmod(Host("u/T/closed").c_str(), 0);
  // Runs without privileges because root could read the folder whatever its mode. The outcome is
  // gathered into one string and compared outside; a "?" after a notice's path marks a reason
  // other than Unreadable, so a wrong reason fails too.
  const std::string seen = posixtest::RunUnprivileged([&] {
    const PairPlan plan = WorkOutPlan(platform_, PairRequest());
    std::string out;
    for (const std::string& line : Lines(plan)) out += line + "\n";
    for (const PlanNotice& notice : plan.Notices)
      out += "unread " + notice.Path + (notice.Why == StepCollector::Unseen::Unreadable ? "" : "?") +
             "\n";
    return out;
  });
  ::chmod(Host("u/T/closed").c_str(), 0755);
  // The two secret.txt files differ by five seconds, yet neither is planned. An unread folder must
  // not pass for an empty one, or the lower copy would appear as a file to bring up.
  EXPECT_EQ(seen, "> open\\f.txt\nunread C:\\u\\T\\closed\\\n");
}

TEST_F(PairPlanTest, FoldersPastTheDepthLimitAreNotRead) {
  Make({F("a/b/c/f.txt", kBase + 5), F("a/g.txt", kBase + 5)}, {F("a/b/c/f.txt"), F("a/g.txt")});
  PlanRequest request = PairRequest();
  // Counted from the pair's folders: a is level one, a\b level two, and a\b\c level three, which
  // is named in a notice but not read. Its newer f.txt therefore stays out of the plan.
  request.MaxDepth = 2;
  const PairPlan plan = WorkOutPlan(platform_, request);
  EXPECT_EQ(Lines(plan), (std::vector<std::string>{"> a\\g.txt"}));
  ASSERT_EQ(plan.Notices.size(), 1u);
  EXPECT_EQ(plan.Notices[0].Why, StepCollector::Unseen::TooDeep);
  EXPECT_EQ(plan.Notices[0].Path, "C:\\u\\T\\a\\b\\c\\");
}

TEST_F(PairPlanTest, TheDepthLimitHoldsInsideAFolderOnOneSide) {
  // The limit counts from the pair's folders whether a folder has a namesake or goes across
  // whole: the third level is named, not read.
  struct Case {
    const char* name;
    std::vector<Node> upper, lower;
    std::vector<std::string> lines;
    std::string notice;
  };
  const std::vector<Node> tree{F("a/b/c/d/f.txt"), F("a/b/g.txt"), F("a/h.txt")};
  const std::vector<Case> cases{
      {"upper only", tree, {}, {"> a\\", "> a\\b\\", "> a\\b\\g.txt", "> a\\h.txt"},
       "C:\\u\\T\\a\\b\\c\\"},
      {"lower only", {}, tree, {"< a\\", "< a\\b\\", "< a\\b\\g.txt", "< a\\h.txt"},
       "C:\\lower\\pair\\T\\a\\b\\c\\"},
      {"one level down on one side", {D("a")}, tree,
       {"< a\\b\\", "< a\\b\\g.txt", "< a\\h.txt"}, "C:\\lower\\pair\\T\\a\\b\\c\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    posixtest::RemoveTree(Host("u"));
    posixtest::RemoveTree(Host("lower"));
    Make(c.upper, c.lower);
    PlanRequest request = PairRequest();
    request.MaxDepth = 2;
    const PairPlan plan = WorkOutPlan(platform_, request);
    EXPECT_EQ(Lines(plan), c.lines);
    ASSERT_EQ(plan.Notices.size(), 1u);
    EXPECT_EQ(plan.Notices[0].Why, StepCollector::Unseen::TooDeep);
    EXPECT_EQ(plan.Notices[0].Path, c.notice);
  }
}

TEST_F(PairPlanTest, OneFolderEntryAndItsNamesakeAreAllThatIsRead) {
  Make({F("a/x.txt", kBase + 5), F("a/skip.txt"), F("b/y.txt", kBase + 5), F("top.txt", kBase + 5)},
       {F("A/x.txt"), F("b/y.txt"), F("top.txt")});
  PlanRequest request = PairRequest();
  request.UpperEntry = "a";
  request.LowerEntry = "A";
  // A pattern with a backslash inside is a path below the pair's folders, as for the states.
  request.Exclude = std::make_shared<ExcludeFilter>(
      platform_, ExcludeSettings{{"a\\skip.txt"}, false}, request.UpperFolder,
      request.LowerFolder);
  const PairPlan plan = WorkOutPlan(platform_, request);
  // b\y.txt and top.txt are also five seconds newer above, so their absence shows that the plan
  // keeps to the chosen entry.
  EXPECT_EQ(Lines(plan), (std::vector<std::string>{"> a\\x.txt"}));
  ASSERT_EQ(plan.Items.size(), 1u);
  // Paths stay relative to the pair's folders, not to the entry, and keep the lower side's
  // spelling.
  EXPECT_EQ(plan.Items[0].LowerPath, "A\\x.txt");
}

TEST_F(PairPlanTest, AFolderEntryOnOneSideGoesAcrossWithAllItHolds) {
  Make({F("b/y.txt", kBase + 5)}, {F("only/f.txt"), D("only/empty"), F("b/y.txt")});
  PlanRequest request = PairRequest();
  // With no upper entry named, the folder has no namesake and is itself the first item. The newer
  // b\y.txt lies outside it and is not planned.
  request.LowerEntry = "only";
  EXPECT_EQ(Lines(WorkOutPlan(platform_, request)),
            (std::vector<std::string>{"< only\\", "< only\\empty\\", "< only\\f.txt"}));
}

TEST_F(PairPlanTest, ItemsAreHandedOverAsTheyAreFound) {
  std::vector<Node> upper;
  for (int k = 0; k < 600; ++k) upper.push_back(F("s/f" + std::to_string(k) + ".txt"));
  Make(upper, {D("s")});
  std::size_t handed = 0, batches = 0;
  // The sizes of the batches must add up to the finished plan, so nothing is handed over twice or
  // held back. More than one batch shows that items arrive while the work goes on, not all at the
  // end.
  const PairPlan plan = WorkOutPlan(platform_, PairRequest(),
                                    [&](const std::vector<PlanItem>& items) {
                                      handed += items.size();
                                      ++batches;
                                    });
  EXPECT_EQ(plan.Items.size(), 600u);
  EXPECT_EQ(handed, 600u);
  EXPECT_GT(batches, 1u);
}

TEST_F(PairPlanTest, AStoppedPlanSaysSo) {
  Make({F("s/f.txt", kBase + 5)}, {F("s/f.txt")});
  // Set before planning starts, so the result does not depend on timing. Only Cancelled is
  // checked, not which items a stopped plan holds.
  const std::atomic<bool> stop{true};
  EXPECT_TRUE(WorkOutPlan(platform_, PairRequest(), {}, &stop).Cancelled);
}

}  // namespace
}  // namespace tandrel::steptest
