// SPDX-License-Identifier: GPL-3.0-or-later
// Running a plan that brings a pair in step, and undoing the run, on real folders with the real
// trash and the real log: each file copied whole and checked just before its target is
// replaced, whatever changed since the plan left alone, and the run undone where its files are
// still as it left them.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ops/PlanRun.h"
#include "tests/ops/RealOpsFixture.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel {
namespace {

using opstest::ModificationTime;
using opstest::RealPlatformOpsTest;
using opstest::SetTimes;
using opstest::TestHome;
using posixtest::Exists;
using posixtest::FolderNames;
using posixtest::ReadBytes;
using posixtest::ScopedEnv;
using posixtest::ScratchVolume;
using posixtest::TempFolder;
using posixtest::WriteBytes;

constexpr auto kToLower = PlanDirection::UpperToLower;
constexpr auto kToUpper = PlanDirection::LowerToUpper;

// The side of a plan as the disk has it now.
PlanSide SideOf(const std::string& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
  return PlanSide{true, st.st_size, FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)};
}

std::string HostOf(const std::string& relative) {
  std::string path = relative;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class PlanRunTest : public RealPlatformOpsTest {
 protected:
  // The pair's folders differ in length and depth, as every real pair's do.
  PlanRunTest() {
    posixtest::MakeFolders(drive_ + "/up/pair");
    plan_.UpperFolder = "C:\\up\\pair\\";
    plan_.LowerFolder = folder2_;
  }

  std::string Up(const std::string& relative) const {
    return drive_ + "/up/pair/" + HostOf(relative);
  }
  std::string Low(const std::string& relative) const { return drive_ + "/low/" + HostOf(relative); }

  // Writes a file with its contents and modification time (seconds), folders made as needed.
  void Write(const std::string& host, const std::string& contents, std::int64_t seconds) {
    posixtest::MakeFolders(host.substr(0, host.rfind('/')));
    WriteBytes(host, contents);
    SetTimes(host, seconds, 250000000);
  }

  // An item of the plan with both sides as the disk has them now.
  PlanItem& Item(const std::string& path, PlanDirection direction) {
    PlanItem item;
    item.UpperPath = item.LowerPath = path;
    item.Direction = direction;
    item.Upper = SideOf(Up(path));
    item.Lower = SideOf(Low(path));
    item.Reason = !item.Lower.Exists      ? PlanReason::OnlyUpper
                  : !item.Upper.Exists    ? PlanReason::OnlyLower
                  : direction == kToLower ? PlanReason::UpperNewer
                                          : PlanReason::LowerNewer;
    plan_.Items.push_back(item);
    return plan_.Items.back();
  }
  void FolderItem(const std::string& path, PlanDirection direction) {
    PlanItem item;
    item.UpperPath = item.LowerPath = path;
    item.Folder = true;
    item.Direction = direction;
    item.Reason = direction == kToLower ? PlanReason::OnlyUpper : PlanReason::OnlyLower;
    plan_.Items.push_back(item);
  }

  RunReport Run(bool toTrash = true, std::function<bool(const RunProgress&)> progress = {}) {
    RunOptions options;
    options.ToTrash = toTrash;
    options.Progress = std::move(progress);
    return RunPlan(platform_, plan_, {}, options);
  }

  std::string Log() { return ReadBytes(RunLogPath(platform_)).value_or(""); }

  TempFolder state_;
  ScopedEnv stateHome_{"XDG_STATE_HOME", state_ / "state"};
  PairPlan plan_;
};

// A pair with files newer on either side deep down, a file and a folder on one side only.
class PairInStepTest : public PlanRunTest {
 protected:
  void MakePair() {
    Write(Up("a\\b\\c\\d\\e\\up.txt"), "newer upper", 1700000200);
    Write(Low("a\\b\\c\\d\\e\\up.txt"), "older lower", 1700000100);
    Write(Up("a\\b\\c\\d\\e\\low.txt"), "older upper", 1700000100);
    Write(Low("a\\b\\c\\d\\e\\low.txt"), "newer lower", 1700000300);
    Write(Up("only.txt"), "only in the upper folder", 1600000000);
    Write(Up("new\\inside.txt"), "inside a new folder", 1650000000);
    ::mkdir(Up("new/empty").c_str(), 0755);
    Item("a\\b\\c\\d\\e\\low.txt", kToUpper);
    Item("a\\b\\c\\d\\e\\up.txt", kToLower);
    FolderItem("new\\", kToLower);
    FolderItem("new\\empty\\", kToLower);
    Item("new\\inside.txt", kToLower);
    Item("only.txt", kToLower);
  }
};

TEST_F(PairInStepTest, EveryFileIsCopiedWithItsTimeAndTheReplacedOnesAreInTheTrash) {
  MakePair();
  const RunReport report = Run();

  EXPECT_TRUE(report.Skipped.empty());
  EXPECT_FALSE(report.Cancelled);
  EXPECT_TRUE(report.UsedTrash);
  EXPECT_EQ(report.ToLower, 3u);
  EXPECT_EQ(report.ToUpper, 1u);
  EXPECT_EQ(report.FoldersMade, 2u);
  const struct {
    std::string host, contents;
    std::int64_t seconds;
  } expected[] = {{Low("a/b/c/d/e/up.txt"), "newer upper", 1700000200},
                  {Up("a/b/c/d/e/low.txt"), "newer lower", 1700000300},
                  {Low("only.txt"), "only in the upper folder", 1600000000},
                  {Low("new/inside.txt"), "inside a new folder", 1650000000}};
  for (const auto& e : expected) {
    EXPECT_EQ(ReadBytes(e.host), e.contents) << e.host;
    EXPECT_EQ(ModificationTime(e.host).tv_sec, e.seconds) << e.host;
    EXPECT_EQ(ModificationTime(e.host).tv_nsec, 250000000) << e.host;
  }
  EXPECT_EQ(FolderNames(Low("new/empty")), std::vector<std::string>{}) << "the empty folder made";

  // The replaced files are in the real trash, and the log tells where.
  const std::string log = Log();
  std::vector<std::string> oldContents;
  for (const RunAction& action : report.Actions) {
    if (action.What != RunAction::Kind::Replaced) continue;
    EXPECT_EQ(action.TrashPlace.rfind(TestHome() + "/data/Trash/files/", 0), 0u)
        << action.TrashPlace;
    oldContents.push_back(ReadBytes(action.TrashPlace).value_or("?"));
    EXPECT_NE(log.find("\t" + action.TrashPlace + "\tdone\t"), std::string::npos) << log;
  }
  EXPECT_EQ(oldContents, (std::vector<std::string>{"older upper", "older lower"}));

  // One line for the run, one for each folder made, one before and one after each file put in
  // place (and one more once the file it replaces is in the trash), one for the end.
  const auto lines = LinesOf(log);
  ASSERT_EQ(lines.size(), 1 + 2 + 2 * 2 + 3 * 2 + 1) << log;
  EXPECT_NE(lines.front().find("\trun\tC:\\up\\pair\\\tC:\\low\\"), std::string::npos)
      << lines.front();
  // The files are copied on several threads: their lines come in the order the copies ended.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return line.find("\t<\tC:\\low\\a\\b\\c\\d\\e\\low.txt\t"
                                             "C:\\up\\pair\\a\\b\\c\\d\\e\\low.txt\t") !=
                                   std::string::npos;
                          }),
            3)
      << log;
  EXPECT_NE(lines.back().find("\tend\t"), std::string::npos) << lines.back();
  EXPECT_EQ(lines[1].substr(0, 2), "20") << "each line begins with the local time";
}

TEST_F(PairInStepTest, WithoutTheTrashNothingGoesThere) {
  MakePair();
  const auto before = FolderNames(TestHome() + "/data/Trash/files");
  const RunReport report = Run(false);
  EXPECT_EQ(report.ToLower + report.ToUpper, 4u);
  EXPECT_FALSE(report.UsedTrash);
  EXPECT_EQ(FolderNames(TestHome() + "/data/Trash/files"), before);
  for (const RunAction& action : report.Actions) EXPECT_EQ(action.TrashPlace, "");
  const UndoReport undo = UndoRun(platform_, report);
  EXPECT_EQ(undo.Restored + undo.Removed, 0u) << "a run without the trash cannot be undone";
  EXPECT_EQ(ReadBytes(Low("only.txt")), "only in the upper folder");
}

TEST_F(PairInStepTest, UndoBringsEveryFileBackAndTakesTheNewOnesAway) {
  MakePair();
  const RunReport report = Run();
  ASSERT_TRUE(report.Skipped.empty());
  const std::string log = Log();

  const UndoReport undo = UndoRun(platform_, report);

  EXPECT_EQ(undo.LeftAlone, std::vector<std::string>{});
  EXPECT_EQ(undo.Restored, 2u);
  EXPECT_EQ(undo.Removed, 4u);  // two new files, two new folders
  EXPECT_EQ(ReadBytes(Low("a/b/c/d/e/up.txt")), "older lower");
  EXPECT_EQ(ModificationTime(Low("a/b/c/d/e/up.txt")).tv_sec, 1700000100);
  EXPECT_EQ(ReadBytes(Up("a/b/c/d/e/low.txt")), "older upper");
  EXPECT_EQ(ModificationTime(Up("a/b/c/d/e/low.txt")).tv_sec, 1700000100);
  EXPECT_FALSE(Exists(Low("only.txt")));
  EXPECT_FALSE(Exists(Low("new")));
  // The new files went to the trash, not away for good; the old ones left it.
  std::vector<std::string> inTrash;
  for (const auto& name : FolderNames(TestHome() + "/data/Trash/files"))
    inTrash.push_back(ReadBytes(TestHome() + "/data/Trash/files/" + name).value_or(""));
  for (const char* contents : {"only in the upper folder", "inside a new folder", "newer upper"})
    EXPECT_NE(std::find(inTrash.begin(), inTrash.end(), contents), inTrash.end()) << contents;
  for (const RunAction& action : report.Actions)  // the old files left the trash
    EXPECT_TRUE(action.TrashPlace.empty() || !Exists(action.TrashPlace)) << action.TrashPlace;
  EXPECT_GT(Log().size(), log.size()) << "the undo is logged";
  EXPECT_NE(Log().find("\tundo\n"), std::string::npos);
}

TEST_F(PairInStepTest, UndoLeavesAloneWhatChangedSinceTheRun) {
  MakePair();
  const RunReport report = Run();
  ASSERT_TRUE(report.Skipped.empty());
  Write(Low("a/b/c/d/e/up.txt"), "edited after the run", 1800000000);
  Write(Low("new/empty/mine.txt"), "the user's own", 1800000000);

  const UndoReport undo = UndoRun(platform_, report);

  EXPECT_EQ(undo.LeftAlone, (std::vector<std::string>{"C:\\low\\new\\empty\\", "C:\\low\\new\\",
                                                      "C:\\low\\a\\b\\c\\d\\e\\up.txt"}));
  EXPECT_EQ(ReadBytes(Low("a/b/c/d/e/up.txt")), "edited after the run");
  EXPECT_EQ(ReadBytes(Low("new/empty/mine.txt")), "the user's own");
  EXPECT_EQ(ReadBytes(Up("a/b/c/d/e/low.txt")), "older upper") << "the rest is undone";
  EXPECT_FALSE(Exists(Low("only.txt")));
  EXPECT_FALSE(Exists(Low("new/inside.txt")));
}

TEST_F(PairInStepTest, UndoLeavesAloneANewFileEditedSinceTheRun) {
  MakePair();
  const RunReport report = Run();
  ASSERT_TRUE(report.Skipped.empty());
  Write(Low("only.txt"), "the user's edit", 1800000000);
  SetTimes(Low("new/inside.txt"), 1800000000, 0);  // the same bytes, touched since

  const UndoReport undo = UndoRun(platform_, report);

  EXPECT_EQ(undo.LeftAlone,
            (std::vector<std::string>{"C:\\low\\only.txt", "C:\\low\\new\\inside.txt",
                                      "C:\\low\\new\\"}));
  EXPECT_EQ(ReadBytes(Low("only.txt")), "the user's edit");
  EXPECT_EQ(ReadBytes(Low("new/inside.txt")), "inside a new folder");
  EXPECT_EQ(undo.Restored, 2u) << "the rest is undone";
  EXPECT_EQ(undo.Removed, 1u) << "the empty folder made";
}

TEST_F(PairInStepTest, UndoOfAFolderAlreadyGoneIsNoMatter) {
  MakePair();
  const RunReport report = Run();
  ASSERT_TRUE(report.Skipped.empty());
  ASSERT_EQ(::rmdir(Low("new/empty").c_str()), 0);

  const UndoReport undo = UndoRun(platform_, report);

  EXPECT_EQ(undo.LeftAlone, std::vector<std::string>{}) << "nothing there is left alone";
  EXPECT_EQ(undo.Removed, 3u);
  EXPECT_EQ(undo.Restored, 2u);
  EXPECT_FALSE(Exists(Low("new")));
  EXPECT_EQ(Log().find("\tleft alone\t"), std::string::npos) << Log();
}

// --- names of another spelling -----------------------------------------------------------------

TEST_F(PlanRunTest, EachSideIsWrittenUnderItsOwnSpelling) {
  // The lower folder tells case apart and holds the namesakes in other spellings: each file is
  // written where the plan found it on its side, and no second spelling appears beside it.
  Write(Up("Sub/Report.TXT"), "newer upper", 1700000200);
  Write(Low("SUB/report.txt"), "older lower", 1700000100);
  Write(Up("Sub/New.txt"), "only upper", 1700000000);
  Write(Up("Sub/Back.txt"), "older upper", 1700000100);
  Write(Low("SUB/BACK.TXT"), "newer lower", 1700000300);
  const auto add = [&](const std::string& upper, const std::string& lower,
                       PlanDirection direction) {
    PlanItem item;
    item.UpperPath = upper;
    item.LowerPath = lower;
    item.Direction = direction;
    item.Upper = SideOf(Up(upper));
    item.Lower = SideOf(Low(lower));
    plan_.Items.push_back(item);
  };
  add("Sub\\Back.txt", "SUB\\BACK.TXT", kToUpper);
  add("Sub\\New.txt", "SUB\\New.txt", kToLower);
  add("Sub\\Report.TXT", "SUB\\report.txt", kToLower);

  const RunReport report = Run();

  EXPECT_TRUE(report.Skipped.empty()) << report.Skipped.size();
  EXPECT_EQ(report.ToLower, 2u);
  EXPECT_EQ(report.ToUpper, 1u);
  EXPECT_EQ(ReadBytes(Low("SUB/report.txt")), "newer upper");
  EXPECT_EQ(ReadBytes(Low("SUB/New.txt")), "only upper");
  EXPECT_EQ(ReadBytes(Up("Sub/Back.txt")), "newer lower");
  auto lower = FolderNames(drive_ + "/low");
  EXPECT_EQ(lower, std::vector<std::string>{"SUB"});
  lower = FolderNames(Low("SUB"));
  std::sort(lower.begin(), lower.end());
  EXPECT_EQ(lower, (std::vector<std::string>{"BACK.TXT", "New.txt", "report.txt"}));
  auto upper = FolderNames(Up("Sub"));
  std::sort(upper.begin(), upper.end());
  EXPECT_EQ(upper, (std::vector<std::string>{"Back.txt", "New.txt", "Report.TXT"}));
}

// --- folders ---------------------------------------------------------------------------------

TEST_F(PlanRunTest, AFileWhereAFolderIsToBeMadeSkipsTheFolderAndWhatItHolds) {
  Write(Up("new/a.txt"), "inside", 1700000000);
  Write(Up("there/b.txt"), "inside too", 1700000000);
  FolderItem("new\\", kToLower);
  Item("new\\a.txt", kToLower);
  FolderItem("there\\", kToLower);
  Item("there\\b.txt", kToLower);
  // Since the plan: a file took the first folder's place, a folder the second's.
  Write(Low("new"), "a file of that name", 1700000000);
  ::mkdir(Low("there").c_str(), 0755);

  const RunReport report = Run();

  ASSERT_EQ(report.Skipped.size(), 2u);
  EXPECT_EQ(report.Skipped[0].Path, "new\\");
  EXPECT_EQ(report.Skipped[0].Cause, SkipCause::FolderNotMade);
  EXPECT_EQ(report.Skipped[1].Path, "new\\a.txt");
  EXPECT_EQ(report.Skipped[1].Cause, SkipCause::FolderNotMade);
  EXPECT_EQ(ReadBytes(Low("new")), "a file of that name");
  EXPECT_EQ(ReadBytes(Low("there/b.txt")), "inside too") << "a folder there is as good as made";
  EXPECT_EQ(report.FoldersMade, 0u);
  EXPECT_EQ(report.ToLower, 1u);
}

// --- what changed between the plan and the run ----------------------------------------------

TEST_F(PlanRunTest, WhatChangedSinceThePlanIsLeftAlone) {
  struct Case {
    std::string name;
    SkipCause cause;
    std::function<void()> change;  // after the plan
    std::string upper, lower;      // the contents expected after the run
  } cases[] = {
      {"target-edited.txt", SkipCause::TargetChanged,
       [this] { Write(Low("target-edited.txt"), "edited lower", 1700000150); }, "new",
       "edited lower"},
      {"source-edited.txt", SkipCause::SourceChanged,
       [this] { Write(Up("source-edited.txt"), "edited upper", 1700000400); }, "edited upper",
       "old"},
      {"appeared.txt", SkipCause::TargetChanged,
       [this] { Write(Low("appeared.txt"), "appeared", 1500000000); }, "new", "appeared"},
      {"went.txt", SkipCause::TargetChanged,
       [this] { ASSERT_EQ(::unlink(Low("went.txt").c_str()), 0); }, "new", ""},
      {"same-size-other-time.txt", SkipCause::TargetChanged,
       [this] { SetTimes(Low("same-size-other-time.txt"), 1700000001, 0); }, "new", "old"},
  };
  for (const auto& c : cases) {
    Write(Up(c.name), "new", 1700000200);
    if (c.name != "appeared.txt") Write(Low(c.name), "old", 1700000100);
    Item(c.name, kToLower);
  }
  for (const auto& c : cases) c.change();

  const RunReport report = Run();

  ASSERT_EQ(report.Skipped.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(report.Skipped[i].Path, c.name);
    EXPECT_EQ(report.Skipped[i].Cause, c.cause) << c.name;
    EXPECT_EQ(ReadBytes(Up(c.name)).value_or(""), c.upper) << c.name;
    EXPECT_EQ(ReadBytes(Low(c.name)).value_or(""), c.lower) << c.name;
  }
  EXPECT_TRUE(report.Actions.empty());
  EXPECT_EQ(FolderNames(drive_ + "/low").size(), 4u) << "no temporary file is left";
}

// Whatever plan is handed in, a pair of a folder with itself or with a folder inside it is
// refused whole: a folder copied into itself would never end.
TEST_F(PlanRunTest, APairOfAFolderWithItselfOrOneInsideIsRefusedWhole) {
  Write(Up("sub\\f.txt"), "f", 1700000000);
  const struct {
    std::string upper, lower;
    FolderOverlap overlap;
  } cases[] = {
      {"C:\\up\\pair\\", "C:\\up\\pair\\sub\\", FolderOverlap::SecondInside},
      {"C:\\up\\pair\\sub\\", "C:\\up\\pair\\", FolderOverlap::FirstInside},
      {"C:\\up\\pair\\", "C:\\up\\pair\\", FolderOverlap::Same},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lower);
    PairPlan plan;
    plan.UpperFolder = c.upper;
    plan.LowerFolder = c.lower;
    PlanItem folder;
    folder.UpperPath = folder.LowerPath = "sub\\";
    folder.Folder = true;
    folder.Reason = PlanReason::OnlyUpper;
    PlanItem file;
    file.UpperPath = file.LowerPath = "sub\\f.txt";
    file.Reason = PlanReason::OnlyUpper;
    file.Upper = SideOf(Up("sub\\f.txt"));
    plan.Items = {folder, file};
    const RunReport report = RunPlan(platform_, plan, {}, RunOptions{});
    EXPECT_EQ(report.Overlap, c.overlap);
    EXPECT_TRUE(report.Actions.empty());
    EXPECT_EQ(report.ToLower, 0u);
    EXPECT_EQ(FolderNames(Up("sub")), std::vector<std::string>{"f.txt"});
  }
  EXPECT_EQ(Log(), "") << "nothing was begun";
}

TEST_F(PlanRunTest, AConflictIsLeftAloneUntilItsDirectionIsPicked) {
  Write(Up("both.txt"), "upper", 1700000000);
  Write(Low("both.txt"), "lower", 1700000000);
  Item("both.txt", PlanDirection::Conflict).Reason = PlanReason::SameTimeOtherSize;

  RunReport report = Run();
  ASSERT_EQ(report.Skipped.size(), 1u);
  EXPECT_EQ(report.Skipped[0].Cause, SkipCause::Conflict);
  EXPECT_EQ(ReadBytes(Low("both.txt")), "lower");
  EXPECT_EQ(ReadBytes(Up("both.txt")), "upper");

  plan_.Items[0].Direction = kToUpper;
  report = Run();
  EXPECT_TRUE(report.Skipped.empty());
  EXPECT_EQ(report.ToUpper, 1u);
  EXPECT_EQ(ReadBytes(Up("both.txt")), "lower");
}

// --- stopping, and a full disk -------------------------------------------------------------

TEST_F(PlanRunTest, ACancelledRunLeavesEveryFileWhole) {
  // More files than are copied at once: a stop after the first leaves most of them undone.
  std::vector<std::string> names;
  std::uint64_t bytes = 0;
  for (int k = 0; k < 40; ++k) {
    names.push_back(std::to_string(k) + ".txt");
    const std::string& name = names.back();
    Write(Up(name), "new " + name, 1700000200);
    Write(Low(name), "old " + name, 1700000100);
    Item(name, kToLower);
    bytes += 4 + name.size();
  }
  std::vector<RunProgress> told;
  const RunReport report = Run(true, [&](const RunProgress& progress) {
    told.push_back(progress);
    return progress.FilesDone == 0;  // stop once the first file is done
  });

  EXPECT_TRUE(report.Cancelled);
  EXPECT_GE(report.ToLower, 1u);
  EXPECT_LE(report.ToLower, 8u) << "only the copies under way when the stop came";
  EXPECT_TRUE(report.Skipped.empty()) << "what is left is not reported one by one";
  std::uint32_t copied = 0;
  for (const std::string& name : names) {
    const auto now = ReadBytes(Low(name));
    EXPECT_TRUE(now == "new " + name || now == "old " + name) << name << ": " << now.value_or("?");
    if (now == "new " + name) ++copied;
  }
  EXPECT_EQ(copied, report.ToLower) << "the report says what the disk holds";
  ASSERT_FALSE(told.empty());
  EXPECT_GE(told.back().FilesDone, 1u);
  EXPECT_EQ(told.back().FilesTotal, 40u);
  EXPECT_EQ(told.back().BytesTotal, bytes);
  EXPECT_EQ(FolderNames(drive_ + "/low").size(), 40u) << "no temporary file is left";
}

TEST_F(PlanRunTest, ACopyStoppedInTheMiddleLeavesTheOldFile) {
  Write(Up("big.bin"), std::string((9 << 20) + 5, 'b'), 1700000200);
  Write(Low("big.bin"), "old", 1700000100);
  Item("big.bin", kToLower);
  const RunReport report = Run(true, [](const RunProgress& progress) {
    return progress.BytesDone == 0;  // stop at the first piece of the copy
  });
  EXPECT_TRUE(report.Cancelled);
  EXPECT_TRUE(report.Actions.empty());
  EXPECT_EQ(ReadBytes(Low("big.bin")), "old");
  EXPECT_EQ(FolderNames(drive_ + "/low"), std::vector<std::string>{"big.bin"});
}

TEST_F(PlanRunTest, ACancelledRunTakesAwayTheFoldersItMadeThatStayedEmpty) {
  Write(Up("made\\deeper\\big.bin"), std::string((9 << 20) + 5, 'b'), 1700000200);
  ::mkdir(Up("held").c_str(), 0755);
  FolderItem("held\\", kToLower);
  FolderItem("made\\", kToLower);
  FolderItem("made\\deeper\\", kToLower);
  Item("made\\deeper\\big.bin", kToLower);
  // The stop comes with the first report; meanwhile something else put a file in one folder.
  const RunReport report = Run(true, [&](const RunProgress&) {
    Write(Low("held\\other.txt"), "not the run's", 1700000000);
    return false;
  });
  EXPECT_TRUE(report.Cancelled);
  EXPECT_EQ(FolderNames(drive_ + "/low"), std::vector<std::string>{"held"});
  EXPECT_EQ(FolderNames(drive_ + "/low/held"), std::vector<std::string>{"other.txt"});
  EXPECT_EQ(report.FoldersMade, 1u) << "the folders taken away are not counted";
  ASSERT_EQ(report.Actions.size(), 1u);
  EXPECT_EQ(report.Actions[0].What, RunAction::Kind::MadeFolder);
  EXPECT_EQ(report.Actions[0].Target, folder2_ + "held\\");
}

TEST_F(PlanRunTest, OnAFullDiskOnlyWholeFilesAreMadeAndTheRestIsReported) {
  std::string whyNot;
  const auto volume = ScratchVolume::Make(ScratchVolume::Kind::Tmpfs, drive_ + "/small", whyNot,
                                          ScratchVolume::Options{{}, {}, 1});
  if (!volume) {
    if (posixtest::MountsMustWork()) FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
  }
  plan_.LowerFolder = "C:\\small\\";
  const std::string piece(400 << 10, 'p');
  for (const char* name : {"1.bin", "2.bin", "3.bin"}) {
    Write(Up(name), piece, 1700000000);
    Item(name, kToLower);
  }
  Write(Up("4.txt"), "small enough", 1700000000);
  Item("4.txt", kToLower);

  const RunReport report = Run();

  // The files are copied several at once: which of the big ones found the disk full depends on
  // which copy wrote first. Each is whole or not there, and each that is not is reported.
  auto names = FolderNames(drive_ + "/small");
  std::sort(names.begin(), names.end());
  std::vector<std::string> skipped;
  for (const SkippedItem& item : report.Skipped) {
    skipped.push_back(item.Path);
    EXPECT_EQ(item.Cause, SkipCause::NoSpace) << item.Path;
  }
  EXPECT_FALSE(skipped.empty());
  EXPECT_EQ(report.ToLower, names.size());
  EXPECT_EQ(names.size() + skipped.size(), 4u) << "no temporary file is left";
  for (const std::string& name : names) {
    EXPECT_EQ(std::count(skipped.begin(), skipped.end(), name), 0) << name;
    const auto contents = ReadBytes(drive_ + "/small/" + name);
    EXPECT_TRUE(contents == (name == "4.txt" ? std::string("small enough") : piece))
        << name << " is not whole";
  }
  EXPECT_EQ(std::count(names.begin(), names.end(), "4.txt"), 1) << "a small file still fits";
  EXPECT_GE(names.size(), 2u) << "a big file fits";
}

TEST(PlanRunPermissionsTest, AFolderWhosePlaceCannotBeLookedAtIsNotMade) {
  // The lower folder may be listed but not searched: nothing can be made in it, and what is at
  // the new folder's place cannot be looked at. That place never counts as a folder already
  // there: the folder is not made, and what it holds is skipped for that reason.
  TempFolder root;
  ScopedEnv stateHome("XDG_STATE_HOME", root / "state");
  posixtest::MakeFolders(root / "up/locked/new");
  WriteBytes(root / "up/locked/new/a.txt", "inside");
  posixtest::MakeFolders(root / "low/deeper/locked");
  PosixPlatform platform({{'C', root.Path(), DRIVE_FIXED}});
  PairPlan plan;
  plan.UpperFolder = "C:\\up\\";
  plan.LowerFolder = "C:\\low\\deeper\\";
  plan.Items.push_back(
      PlanItem{"locked\\new\\", "locked\\new\\", true, kToLower, PlanReason::OnlyUpper, {}, {}});
  plan.Items.push_back(PlanItem{"locked\\new\\a.txt", "locked\\new\\a.txt", false, kToLower,
                                PlanReason::OnlyUpper, SideOf(root / "up/locked/new/a.txt"), {}});
  posixtest::GiveToUnprivilegedUser(root.Path());
  ASSERT_EQ(::chmod((root / "low/deeper/locked").c_str(), 0644), 0);
  const std::string seen = posixtest::RunUnprivileged([&] {
    RunOptions options;
    options.ToTrash = false;
    const RunReport report = RunPlan(platform, plan, {}, options);
    std::string out;
    for (const SkippedItem& skipped : report.Skipped) {
      out += skipped.Path;
      out += skipped.Cause == SkipCause::FolderNotMade ? " not made\n" : " other\n";
    }
    return out + std::to_string(report.FoldersMade) + " made\n";
  });
  ::chmod((root / "low/deeper/locked").c_str(), 0755);
  EXPECT_EQ(seen, "locked\\new\\ not made\nlocked\\new\\a.txt not made\n0 made\n");
}

// --- failures on demand ------------------------------------------------------------------------

class FakePlanRunTest : public ::testing::Test {
 protected:
  FakePlanRunTest() {
    fake_.AddDrive('C');
    fake_.AddFolder("C:\\up");
    fake_.AddFolder("C:\\low");
    plan_.UpperFolder = "C:\\up\\";
    plan_.LowerFolder = "C:\\low\\";
  }
  void AddPair(const std::string& path, bool withTarget) {
    fake_.AddFile("C:\\up\\" + path, 0, 200, faArchive, "new");
    if (withTarget) fake_.AddFile("C:\\low\\" + path, 0, 100, faArchive, "old");
    PlanItem item;
    item.UpperPath = item.LowerPath = path;
    item.Upper = {true, 3, 200};
    item.Lower = withTarget ? PlanSide{true, 3, 100} : PlanSide{};
    plan_.Items.push_back(item);
  }
  std::string Contents(const std::string& path) {
    const auto* e = fake_.Find(path);
    return e ? e->contents : "(none)";
  }

  FakePlatform fake_;
  PairPlan plan_;
};

TEST_F(FakePlanRunTest, AFolderThatCannotBeMadeSkipsWhatItHolds) {
  plan_.Items.push_back(PlanItem{"new\\", "new\\", true, kToLower, PlanReason::OnlyUpper, {}, {}});
  fake_.AddFolder("C:\\up\\new");
  AddPair("new\\a.txt", false);
  AddPair("next.txt", false);
  fake_.failCreateFolder = true;
  const RunReport report = RunPlan(fake_, plan_, {}, {});
  ASSERT_EQ(report.Skipped.size(), 2u);
  EXPECT_EQ(report.Skipped[0].Cause, SkipCause::FolderNotMade);
  EXPECT_EQ(report.Skipped[1].Path, "new\\a.txt");
  EXPECT_EQ(report.Skipped[1].Cause, SkipCause::FolderNotMade);
  EXPECT_EQ(Contents("C:\\low\\next.txt"), "new");
}

TEST_F(FakePlanRunTest, TheOldFileComesBackWhenItsReplacementFails) {
  AddPair("kept.txt", true);
  AddPair("trash.txt", true);
  fake_.failCommit = true;
  RunReport report = RunPlan(fake_, plan_, {true, false}, {});
  ASSERT_EQ(report.Skipped.size(), 1u);
  EXPECT_EQ(report.Skipped[0].Cause, SkipCause::CopyFailed);
  EXPECT_EQ(Contents("C:\\low\\kept.txt"), "old");
  EXPECT_TRUE(fake_.trash.empty());

  fake_.failCommit = false;
  fake_.failTrash = true;
  report = RunPlan(fake_, plan_, {false, true}, {});
  ASSERT_EQ(report.Skipped.size(), 1u);
  EXPECT_EQ(report.Skipped[0].Cause, SkipCause::TrashFailed);
  EXPECT_EQ(Contents("C:\\low\\trash.txt"), "old");
}

TEST_F(FakePlanRunTest, UndoPutsTheNewFileBackWhenTheOldCannotCome) {
  AddPair("back.txt", true);
  const RunReport report = RunPlan(fake_, plan_, {}, {});
  ASSERT_EQ(report.ToLower, 1u);
  fake_.failRestores = 1;  // the old file's
  UndoReport undo = UndoRun(fake_, report);
  EXPECT_EQ(undo.LeftAlone, std::vector<std::string>{"C:\\low\\back.txt"});
  EXPECT_EQ(Contents("C:\\low\\back.txt"), "new") << "nothing came back, so nothing went";
  fake_.failLog = true;  // a log that cannot be written stops nothing
  undo = UndoRun(fake_, report);
  EXPECT_EQ(undo.Restored, 1u);
  EXPECT_EQ(Contents("C:\\low\\back.txt"), "old");
}

TEST_F(FakePlanRunTest, AStopAfterAFileEndsTheRunAsCancelled) {
  // One copy at a time: the stop comes between two files, so no copy is broken off; what is
  // left undone still makes the run a cancelled one.
  AddPair("1.txt", true);
  AddPair("2.txt", true);
  AddPair("3.txt", false);
  RunOptions options;
  options.Progress = [](const RunProgress& progress) { return progress.FilesDone == 0; };
  const RunReport report = RunPlan(fake_, plan_, {}, options);
  EXPECT_TRUE(report.Cancelled);
  EXPECT_EQ(report.ToLower, 1u);
  EXPECT_TRUE(report.Skipped.empty());
  EXPECT_EQ(Contents("C:\\low\\1.txt"), "new");
  EXPECT_EQ(Contents("C:\\low\\2.txt"), "old");
  EXPECT_EQ(Contents("C:\\low\\3.txt"), "(none)");
  EXPECT_NE(fake_.log.find("\tcancelled\n"), std::string::npos) << fake_.log;

  // A run that was let finish is whole.
  options.Progress = [](const RunProgress&) { return true; };
  EXPECT_FALSE(RunPlan(fake_, plan_, {false, true, true}, options).Cancelled);
}

TEST_F(FakePlanRunTest, ATargetChangedInTheLastMomentComesBackFromTheTrash) {
  // After every check, just as it goes to the trash, the target is written again: the same
  // size, another time. What went to the trash is not the file the plan showed.
  AddPair("late.txt", true);
  fake_.beforeTrash = [this](const std::string& path) {
    FakePlatform::Entry* target = fake_.Find(path);
    ASSERT_NE(target, nullptr);
    target->contents = "new";
    target->time = 150;
  };
  const RunReport report = RunPlan(fake_, plan_, {}, {});
  ASSERT_EQ(report.Skipped.size(), 1u);
  EXPECT_EQ(report.Skipped[0].Cause, SkipCause::TargetChanged);
  EXPECT_TRUE(report.Actions.empty());
  const FakePlatform::Entry* target = fake_.Find("C:\\low\\late.txt");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->time, 150u) << "the file written in the last moment is back in its place";
  EXPECT_TRUE(fake_.trash.empty());
}

TEST_F(FakePlanRunTest, OnAFoldingStickAFileOfAnotherSpellingIsNotThePlannedOne) {
  // The stick folds case; since the plan its report.txt was renamed REPORT.TXT, the same size
  // and time. The name reaches it, but it is not the file the plan showed.
  fake_.SetFoldsCase("C:\\low");
  AddPair("report.txt", true);
  fake_.Remove("C:\\low\\report.txt");
  fake_.AddFile("C:\\low\\REPORT.TXT", 0, 100, faArchive, "old");
  // And a source renamed in the same way on a folding upper folder.
  fake_.SetFoldsCase("C:\\up");
  AddPair("source.txt", false);
  fake_.Remove("C:\\up\\source.txt");
  fake_.AddFile("C:\\up\\Source.txt", 0, 200, faArchive, "new");

  const RunReport report = RunPlan(fake_, plan_, {}, {});

  ASSERT_EQ(report.Skipped.size(), 2u);
  EXPECT_EQ(report.Skipped[0].Cause, SkipCause::TargetChanged);
  EXPECT_EQ(report.Skipped[1].Cause, SkipCause::SourceChanged);
  EXPECT_EQ(Contents("C:\\low\\REPORT.TXT"), "old");
  EXPECT_EQ(fake_.Find("C:\\low\\report.txt")->name, "REPORT.TXT");
  EXPECT_FALSE(fake_.Exists("C:\\low\\source.txt"));
  EXPECT_TRUE(fake_.trash.empty());
}

}  // namespace
}  // namespace tandrel
