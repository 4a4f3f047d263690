// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of a pair on real folders, the real trash and the real log: a pair brought in step
// by a run, then changed on one side or both; the next plan tells a deletion from a file new on
// the other side and an edit on both sides from an edit on one, guards a side that looks wiped,
// and a run carries it out, records the memory again and can be undone.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/MemoryPlan.h"
#include "core/PairMemoryStore.h"
#include "ops/PairRun.h"
#include "tests/ops/RealOpsFixture.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel {
namespace {

// The names in a folder, in order.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names = posixtest::FolderNames(folder);
  // The expected lists are compared as whole vectors and are written in sorted order, so the names
  // must be sorted too.
  std::sort(names.begin(), names.end());
  return names;
}

using opstest::RealPlatformOpsTest;
using opstest::SetTimes;
using posixtest::Exists;
using posixtest::FolderNames;
using posixtest::ReadBytes;
using posixtest::ScopedEnv;
using posixtest::TempFolder;
using posixtest::WriteBytes;

// The modification time, in seconds, that Write gives by default. The tests place edits around it,
// such as kBase + 60 for a later one or kBase - 3600 for one made to look an hour older.
constexpr std::int64_t kBase = 1700000000;

class PairMemoryTest : public RealPlatformOpsTest {
 public:  // the table's rows change the pair through these
  std::string Up(const std::string& path) const { return drive_ + "/up/" + path; }
  std::string Low(const std::string& path) const { return drive_ + "/low/" + path; }

  // The parent folder is made first, and the time is set last because writing the contents would
  // change it again. The path must hold a slash, as those from Up and Low do.
  void Write(const std::string& host, const std::string& contents, std::int64_t seconds = kBase) {
    posixtest::MakeFolders(host.substr(0, host.rfind('/')));
    WriteBytes(host, contents);
    SetTimes(host, seconds, 0);
  }
  // The same file on both sides.
  void Both(const std::string& path, const std::string& contents = "same",
            std::int64_t seconds = kBase) {
    // Both copies get the same bytes and the same time, so a plan finds nothing to do for them
    // even before there is a memory.
    Write(Up(path), contents, seconds);
    Write(Low(path), contents, seconds);
  }

  // Gives a fresh request at each call, so a test can change its copy (another lower folder, an
  // exclude filter) without touching what PlanLines and RunPair use.
  PlanRequest Request() const {
    PlanRequest request;
    request.UpperFolder = folder1_;
    request.LowerFolder = folder2_;
    return request;
  }

  // The plan the command line prints, with the memory (never written by it).
  std::vector<std::string> PlanLines(PairPlan* planOut = nullptr) {
    MemoryLookup lookup;
    PairPlan plan = WorkOutPlanWithMemory(platform_, Request(), lookup);
    std::vector<std::string> lines;
    for (const PlanItem& item : plan.Items)
      lines.push_back(PlanLine(item) + (item.Guarded ? " (guarded)" : ""));
    // Moved out only after the loop above has read the items; the caller gets the whole plan, for
    // fields the lines do not show.
    if (planOut) *planOut = std::move(plan);
    return lines;
  }

  UnattendedRun RunPair() { return RunPairUnattended(platform_, Request()); }

  // Files in step beside the ones a test is about, so that one file gone is not most of a
  // side (which would look wiped).
  void Others() {
    // With these, a.txt gone is one file of four. Without them it would be the side's one file,
    // and the deletion could come out guarded instead of plain.
    for (const char* name : {"x1.txt", "x2.txt", "x3.txt"}) Both(name, name);
  }

  // A rename keeps a file's contents and modification time, so the file at the new place still
  // matches what was remembered of the old one. A failed ASSERT_EQ here ends this helper, not the
  // test that called it.
  void Rename(const std::string& from, const std::string& to) {
    posixtest::MakeFolders(to.substr(0, to.rfind('/')));
    ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0) << from;
  }

  // The folder is missing until a memory is written, which counts as no files. A pair that has
  // been run has one file here.
  std::vector<std::string> PairsFiles() {
    const std::string pairs = state_ / "state/Quorrin/pairs";
    return Exists(pairs) ? FolderNames(pairs) : std::vector<std::string>{};
  }

  // Must stay declared before stateHome_, whose initializer takes its path: members are built in
  // the order they are declared. Each test thus starts with a state folder of its own and no
  // memory from another test.
  TempFolder state_;
  ScopedEnv stateHome_{"XDG_STATE_HOME", state_ / "state"};
};

// One row of the table: a pair made and brought in step by a run, then changed.
struct MemoryCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  std::function<void(PairMemoryTest&)> change;
  // An arrow points at the side that is written: "> a.txt" copies down and "< a.txt" up. ">-"
  // deletes below and "<-" above, ">>" and "<<" move in the same sense, and "?" is a conflict. A
  // path that ends in a backslash is a folder.
  std::vector<std::string> plan;  // what `--plan` prints afterwards
  // Names at the top of the folder only, in sorted order; what happens inside sub shows in the
  // plan lines, not here.
  std::vector<std::string> upperAfter;  // the upper folder after a run of that plan
  std::vector<std::string> lowerAfter;
  // False in the rows that end with a conflict or a guarded deletion, which a run leaves as they
  // are.
  bool inStepAfter = true;  // nothing left by that run
};

// WithParamInterface adds the row to the existing fixture; TestWithParam would bring a second
// ::testing::Test base beside the one PairMemoryTest already has.
class PairMemoryTable : public PairMemoryTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(PairMemoryTable, ThePlanAndTheRunFollowWhatChangedSinceTheLastRun) {
  const MemoryCase& c = GetParam();
  Both("a.txt", "aaa");
  Both("b.txt", "bbb");
  Both("c.txt", "ccc");
  Both("sub/d.txt", "ddd");
  // Gives the first run one file to copy down, so that it is seen to remember a file it copied as
  // well as those already in step.
  Write(Up("only.txt"), "made before the first run");
  const UnattendedRun first = RunPair();
  // These are conditions for every row: a memory was kept, in one file, and the plan is empty.
  // Without them a row could pass or fail for reasons unrelated to its change.
  ASSERT_TRUE(first.MemoryKept);
  ASSERT_EQ(first.Report.ToLower, 1u);
  ASSERT_EQ(PairsFiles().size(), 1u);
  ASSERT_TRUE(PlanLines().empty());

  c.change(*this);
  EXPECT_EQ(PlanLines(), c.plan);
  const UnattendedRun second = RunPair();
  // Conflicts and guarded deletions have counts of their own in the run's result, so nothing is
  // expected among the skipped even in the rows that leave something behind.
  EXPECT_TRUE(second.Report.Skipped.empty());
  EXPECT_EQ(second.Conflicts == 0 && second.Guarded == 0, c.inStepAfter);
  EXPECT_EQ(Names(drive_ + "/up"), c.upperAfter);
  EXPECT_EQ(Names(drive_ + "/low"), c.lowerAfter);
  // What the run left is remembered: the plan after it is empty, or the same conflicts.
  std::vector<std::string> left;
  // Keeps the lines a run does not carry out. Of the four in ADayOfWorkAbove only "? c.txt" stays;
  // the deletion and the two moves are done and must not be planned again.
  for (const std::string& line : c.plan)
    if (line[0] == '?' || line.find("(guarded)") != std::string::npos) left.push_back(line);
  EXPECT_EQ(PlanLines(), left);
}

// Holds only.txt for both sides, because the first run copied it down before a row makes its
// change.
const std::vector<std::string> kAll = {"a.txt", "b.txt", "c.txt", "only.txt", "sub"};
const std::vector<std::string> kNoA = {"b.txt", "c.txt", "only.txt", "sub"};

// The memory decides, not the newer time: in the third row the edited upper file is an hour older
// than the lower one, yet it goes down, because only the upper side differs from what was
// remembered.
INSTANTIATE_TEST_SUITE_P(
    Rows, PairMemoryTable,
    ::testing::Values(
        MemoryCase{"NothingChanged", [](PairMemoryTest&) {}, {}, kAll, kAll},
        MemoryCase{"DeletedInTheUpperFolder",
                   [](PairMemoryTest& pair) { ::unlink(pair.Up("a.txt").c_str()); },
                   {">- a.txt"}, kNoA, kNoA},
        MemoryCase{"DeletedInTheLowerFolder",
                   [](PairMemoryTest& pair) { ::unlink(pair.Low("a.txt").c_str()); },
                   {"<- a.txt"}, kNoA, kNoA},
        MemoryCase{"ChangedAboveTheLowerFileStillNewerGoesDown",
                   [](PairMemoryTest& pair) { pair.Write(pair.Up("a.txt"), "edited", kBase - 3600); },
                   {"> a.txt"}, kAll, kAll},
        MemoryCase{"ChangedBelowGoesUp",
                   [](PairMemoryTest& pair) { pair.Write(pair.Low("b.txt"), "edited", kBase + 60); },
                   {"< b.txt"}, kAll, kAll},
        MemoryCase{"ChangedOnBothSidesIsAConflict",
                   [](PairMemoryTest& pair) {
                     // Each side now differs from the remembered "ccc" and from the other, with 10
                     // bytes against 11 and times a minute apart. The later time does not win, and
                     // both files stay.
                     pair.Write(pair.Up("c.txt"), "upper edit", kBase + 60);
                     pair.Write(pair.Low("c.txt"), "lower edit!", kBase + 120);
                   },
                   {"? c.txt"}, kAll, kAll, false},
        MemoryCase{"ChangedOnBothSidesAlikeIsNothing",
                   [](PairMemoryTest& pair) {
                     // Both sides left the remembered state but arrived at the same contents and
                     // time, so there is nothing to plan.
                     pair.Write(pair.Up("c.txt"), "one edit", kBase + 60);
                     pair.Write(pair.Low("c.txt"), "one edit", kBase + 60);
                   },
                   {}, kAll, kAll},
        MemoryCase{"DeletedAboveAndChangedBelowIsAConflict",
                   [](PairMemoryTest& pair) {
                     ::unlink(pair.Up("a.txt").c_str());
                     // The edit keeps the deletion from being carried out, and the deletion keeps
                     // the file from being copied back: after the run a.txt is still missing above
                     // and present below.
                     pair.Write(pair.Low("a.txt"), "kept on", kBase + 60);
                   },
                   {"? a.txt"}, kNoA, kAll, false},
        MemoryCase{"DeletedBelowAndChangedAboveIsAConflict",
                   [](PairMemoryTest& pair) {
                     ::unlink(pair.Low("a.txt").c_str());
                     pair.Write(pair.Up("a.txt"), "kept on", kBase + 60);
                   },
                   {"? a.txt"}, kAll, kNoA, false},
        MemoryCase{"DeletedOnBothIsForgotten",
                   [](PairMemoryTest& pair) {
                     ::unlink(pair.Up("a.txt").c_str());
                     ::unlink(pair.Low("a.txt").c_str());
                   },
                   {}, kNoA, kNoA},
        MemoryCase{"NewOnBothSidesAndNotTheSameIsAConflict",
                   [](PairMemoryTest& pair) {
                     // The path is not in the memory, so neither file can be shown to be the older
                     // state of the other; the newer time below is not taken as an answer.
                     pair.Write(pair.Up("new.txt"), "one", kBase + 60);
                     pair.Write(pair.Low("new.txt"), "other", kBase + 120);
                   },
                   {"? new.txt"},
                   {"a.txt", "b.txt", "c.txt", "new.txt", "only.txt", "sub"},
                   {"a.txt", "b.txt", "c.txt", "new.txt", "only.txt", "sub"}, false},
        MemoryCase{"NewOnOneSideIsCopied",
                   [](PairMemoryTest& pair) { pair.Write(pair.Low("new.txt"), "one", kBase + 60); },
                   {"< new.txt"},
                   {"a.txt", "b.txt", "c.txt", "new.txt", "only.txt", "sub"},
                   {"a.txt", "b.txt", "c.txt", "new.txt", "only.txt", "sub"}},
        MemoryCase{"AFolderDeletedWhole",
                   [](PairMemoryTest& pair) { posixtest::RemoveTree(pair.Up("sub")); },
                   {">- sub\\", ">- sub\\d.txt"},
                   {"a.txt", "b.txt", "c.txt", "only.txt"},
                   {"a.txt", "b.txt", "c.txt", "only.txt"}},
        MemoryCase{"AFolderDeletedWithAFileNewInItOnTheOtherSide",
                   [](PairMemoryTest& pair) {
                     // Only d.txt was remembered in sub, so its absence below is a deletion, while
                     // e.txt is new above. The folder is therefore made again below to take e.txt,
                     // and d.txt is deleted above.
                     posixtest::RemoveTree(pair.Low("sub"));
                     pair.Write(pair.Up("sub/e.txt"), "new", kBase + 60);
                   },
                   {"> sub\\", "<- sub\\d.txt", "> sub\\e.txt"}, kAll, kAll},
        MemoryCase{"AFileRenamedAboveIsRenamedBelow",
                   [](PairMemoryTest& pair) { pair.Rename(pair.Up("b.txt"), pair.Up("b-renamed.txt")); },
                   {">> b.txt -> b-renamed.txt"},
                   {"a.txt", "b-renamed.txt", "c.txt", "only.txt", "sub"},
                   {"a.txt", "b-renamed.txt", "c.txt", "only.txt", "sub"}},
        MemoryCase{"AFileMovedBelowIntoAFolderIsMovedAbove",
                   [](PairMemoryTest& pair) { pair.Rename(pair.Low("a.txt"), pair.Low("sub/a.txt")); },
                   {"<< a.txt -> sub\\a.txt"}, kNoA, kNoA},
        MemoryCase{"AFolderRenamedIsOneMove",
                   [](PairMemoryTest& pair) { pair.Rename(pair.Up("sub"), pair.Up("sub-moved")); },
                   {">> sub\\ -> sub-moved\\"},
                   {"a.txt", "b.txt", "c.txt", "only.txt", "sub-moved"},
                   {"a.txt", "b.txt", "c.txt", "only.txt", "sub-moved"}},
        MemoryCase{"MovedAboveButChangedBelowIsACopyAndAConflict",
                   [](PairMemoryTest& pair) {
                     // Renaming b.txt below as well would carry the edit along under the new name.
                     // So b2.txt goes down as a plain copy and the old name becomes a conflict:
                     // gone above, changed below. The lower folder ends with both names.
                     pair.Rename(pair.Up("b.txt"), pair.Up("b2.txt"));
                     pair.Write(pair.Low("b.txt"), "edited below", kBase + 60);
                   },
                   {"? b.txt", "> b2.txt"},
                   {"a.txt", "b2.txt", "c.txt", "only.txt", "sub"},
                   {"a.txt", "b.txt", "b2.txt", "c.txt", "only.txt", "sub"}, false},
        MemoryCase{"ADayOfWorkAbove",
                   [](PairMemoryTest& pair) {
                     ::unlink(pair.Up("a.txt").c_str());
                     // A deletion, two moves and a conflict in one plan: each path is judged by
                     // itself, and the conflict over c.txt does not hold back the others.
                     pair.Rename(pair.Up("b.txt"), pair.Up("b-renamed.txt"));
                     pair.Rename(pair.Up("sub"), pair.Up("sub-moved"));
                     pair.Write(pair.Up("c.txt"), "upper edit", kBase + 60);
                     pair.Write(pair.Low("c.txt"), "lower edit!", kBase + 120);
                   },
                   {">- a.txt", ">> b.txt -> b-renamed.txt", "? c.txt",
                    ">> sub\\ -> sub-moved\\"},
                   {"b-renamed.txt", "c.txt", "only.txt", "sub-moved"},
                   {"b-renamed.txt", "c.txt", "only.txt", "sub-moved"}, false},
        MemoryCase{"MostOfASideGoneIsGuarded",
                   [](PairMemoryTest& pair) {
                     // Four of the lower side's five files go and only sub\d.txt stays. The
                     // deletions are planned but marked as guarded, and the run leaves the upper
                     // folder complete.
                     for (const char* name : {"a.txt", "b.txt", "c.txt", "only.txt"})
                       ::unlink(pair.Low(name).c_str());
                   },
                   {"<- a.txt (guarded)", "<- b.txt (guarded)", "<- c.txt (guarded)",
                    "<- only.txt (guarded)"},
                   kAll, {"sub"}, false},
        MemoryCase{"AnEmptySideIsGuarded",
                   [](PairMemoryTest& pair) {
                     // Up("") is the upper folder itself, so it is removed with its contents and
                     // then made again: the case is a side that is there but empty, not one that
                     // is missing.
                     posixtest::RemoveTree(pair.Up(""));
                     ::mkdir(pair.Up("").c_str(), 0755);
                   },
                   {">- a.txt (guarded)", ">- b.txt (guarded)", ">- c.txt (guarded)",
                    ">- only.txt (guarded)", ">- sub\\ (guarded)", ">- sub\\d.txt (guarded)"},
                   {}, kAll, false}),
    [](const ::testing::TestParamInfo<MemoryCase>& row) { return std::string(row.param.name); });

TEST_F(PairMemoryTest, WithoutAMemoryThePlanIsTheMarksAloneAndDeletesNothing) {
  Both("a.txt");
  Write(Low("b.txt"), "only below");
  // No run has been made, so b.txt missing above cannot be told from b.txt new below. It is
  // planned as a copy, never as a deletion.
  EXPECT_EQ(PlanLines(), std::vector<std::string>{"< b.txt"});
  EXPECT_TRUE(PairsFiles().empty()) << "--plan never writes the memory";
}

TEST_F(PairMemoryTest, ADeletionGoesToTheTrashIsLoggedAndIsUndone) {
  Both("a.txt", "keep me");
  Others();
  ASSERT_TRUE(RunPair().MemoryKept);
  ::unlink(Up("a.txt").c_str());
  const UnattendedRun run = RunPair();
  ASSERT_EQ(run.Report.Deleted, 1u);
  EXPECT_FALSE(Exists(Low("a.txt")));
  ASSERT_EQ(run.Report.Actions.size(), 1u);
  // The place is a path on the host, which is why the file can be read there directly; the log
  // line below sets it beside the deleted file's C: path.
  const std::string place = run.Report.Actions[0].TrashPlace;
  EXPECT_EQ(ReadBytes(place), "keep me") << "in the real trash";
  const std::string log = ReadBytes(RunLogPath(platform_)).value_or("");
  EXPECT_NE(log.find(">-\tC:\\low\\a.txt\t" + place), std::string::npos) << log;

  const UndoReport undo = UndoRun(platform_, run.Report);
  EXPECT_EQ(undo.Restored, 1u);
  EXPECT_EQ(ReadBytes(Low("a.txt")), "keep me");
}

TEST_F(PairMemoryTest, AFileChangedJustBeforeItsDeletionStays) {
  Both("a.txt", "first");
  Others();
  ASSERT_TRUE(RunPair().MemoryKept);
  ::unlink(Up("a.txt").c_str());
  MemoryLookup lookup;
  PlanRequest request = Request();
  // Needed because this plan is handed to RecordPairMemory later in the test. The files in step do
  // not join plan.Items, which still holds the one deletion.
  request.CollectInStep = true;
  const PairPlan plan = WorkOutPlanWithMemory(platform_, request, lookup);
  ASSERT_EQ(plan.Items.size(), 1u);
  // Changes size and time after the plan has noted the lower file, so the run finds another file
  // than the one it was to delete.
  Write(Low("a.txt"), "changed after the plan", kBase + 5);
  const RunReport report = RunPlan(platform_, plan, DefaultChoice(plan), RunOptions{});
  EXPECT_EQ(report.Deleted, 0u);
  ASSERT_EQ(report.Skipped.size(), 1u);
  EXPECT_EQ(report.Skipped[0].Cause, SkipCause::TargetChanged);
  EXPECT_EQ(ReadBytes(Low("a.txt")), "changed after the plan");
  // Recorded after that run, the path keeps its old memory: the next plan sees the change.
  ASSERT_TRUE(RecordPairMemory(platform_, request, plan, lookup));
  // The old memory is what makes this a conflict. Had the path been forgotten, the plan would read
  // "< a.txt"; had the edited file been remembered, it would read ">- a.txt" and the edit would be
  // lost.
  EXPECT_EQ(PlanLines(), std::vector<std::string>{"? a.txt"});
}

TEST_F(PairMemoryTest, AMemoryThatCannotBeReadIsSetAsideAndThePlanDeletesNothing) {
  Both("a.txt");
  ASSERT_TRUE(RunPair().MemoryKept);
  ::unlink(Up("a.txt").c_str());
  const std::vector<std::string> files = PairsFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string file = state_ / "state/Quorrin/pairs/" + files[0];
  // Read before the loop overwrites the file, since the second round needs the first half of the
  // real memory: a file that begins properly and breaks off.
  std::string bytes = ReadBytes(file).value_or("");
  for (const std::string& garbage : {std::string("not a memory"), bytes.substr(0, bytes.size() / 2)}) {
    WriteBytes(file, garbage);
    PairPlan plan;
    EXPECT_EQ(PlanLines(&plan), std::vector<std::string>{"< a.txt"});
    EXPECT_EQ(plan.Memory, PlanMemory::SetAside);
    // rfind with position 0 tests for a prefix: the name set aside is the memory's own name, then
    // ".bad-" and an ending the test leaves open.
    EXPECT_EQ(plan.MemoryAside.rfind(files[0] + ".bad-", 0), 0u) << plan.MemoryAside;
    EXPECT_TRUE(Exists(state_ / "state/Quorrin/pairs/" + plan.MemoryAside));
    EXPECT_EQ(ReadBytes(state_ / "state/Quorrin/pairs/" + plan.MemoryAside), garbage);
    EXPECT_FALSE(Exists(file));
    // Clears the folder for the next round, which writes its own damaged memory under the original
    // name.
    posixtest::RemoveTree(state_ / "state/Quorrin/pairs/" + plan.MemoryAside);
  }
}

TEST_F(PairMemoryTest, TwoPairsSharingAFolderHaveAMemoryEach) {
  Both("a.txt");
  Others();
  ::mkdir((drive_ + "/other").c_str(), 0755);
  // Write's default time is the one Both uses, so this folder is in step with the upper one from
  // the start, and the second pair's run only has to remember it.
  Write(drive_ + "/other/a.txt", "same");
  for (const char* name : {"x1.txt", "x2.txt", "x3.txt"}) Write(drive_ + "/other/" + name, name);
  ASSERT_TRUE(RunPair().MemoryKept);
  ASSERT_TRUE(RunPairUnattended(platform_, [&] {
                PlanRequest r = Request();
                r.LowerFolder = "C:\\other\\";
                return r;
              }()).MemoryKept);
  EXPECT_EQ(PairsFiles().size(), 2u);
  ::unlink(Low("a.txt").c_str());
  EXPECT_EQ(PlanLines(), std::vector<std::string>{"<- a.txt"});
  MemoryLookup lookup;
  PlanRequest other = Request();
  other.LowerFolder = "C:\\other\\";
  EXPECT_TRUE(WorkOutPlanWithMemory(platform_, other, lookup).Items.empty());
}

TEST_F(PairMemoryTest, ExcludedEntriesAreNeitherRememberedNorJudged) {
  Both("a.txt");
  Both("b.log");
  platform_.OpenCurrentUserKey("Software\\Quorrin\\Tandrel");
  PlanRequest request = Request();
  // Set for the run alone; PlanLines builds its own request without the filter. Since b.log is in
  // step on both sides at that run, only the exclusion keeps it out of the memory.
  request.Exclude = std::make_shared<ExcludeFilter>(
      platform_, ExcludeSettings{{"*.log"}, false}, request.UpperFolder, request.LowerFolder);
  ASSERT_TRUE(RunPairUnattended(platform_, request).MemoryKept);
  // Taken in again, the file was never remembered: gone from one side it is new on the other.
  ::unlink(Up("b.log").c_str());
  EXPECT_EQ(PlanLines(), std::vector<std::string>{"< b.log"});
}

TEST_F(PairMemoryTest, ACancelledRunRecordsWhatItDid) {
  Both("a.txt");
  Both("b.txt");
  Others();
  ASSERT_TRUE(RunPair().MemoryKept);
  Write(Up("a.txt"), "edited", kBase + 60);
  ::unlink(Up("b.txt").c_str());
  MemoryLookup lookup;
  PlanRequest request = Request();
  request.CollectInStep = true;
  const PairPlan plan = WorkOutPlanWithMemory(platform_, request, lookup);
  ASSERT_EQ(plan.Items.size(), 2u);
  // The callback returns true to go on and false to stop, so the run continues while no file is
  // done and stops once a.txt has been copied.
  RunOptions options;
  // Stopped once the copy is done: the deletion, made after every copy, is not started.
  options.Progress = [](const RunProgress& progress) { return progress.FilesDone == 0; };
  const RunReport report = RunPlan(platform_, plan, DefaultChoice(plan), options);
  ASSERT_EQ(report.ToLower, 1u);
  ASSERT_EQ(report.Deleted, 0u);
  EXPECT_TRUE(report.Cancelled);
  // Recording after a stopped run must take in the copy without taking the deletion as done: b.txt
  // stays remembered, so its absence above is still read as a deletion and not as a file new
  // below.
  ASSERT_TRUE(RecordPairMemory(platform_, request, plan, lookup));
  // The file copied is in step and remembered; the deletion is still to be done.
  EXPECT_EQ(PlanLines(), std::vector<std::string>{">- b.txt"});
}

TEST_F(PairMemoryTest, AForgottenMemoryLeavesThePairAsAtItsFirstRun) {
  Both("a.txt");
  Others();
  EXPECT_FALSE(HasPairMemory(platform_, folder1_, folder2_));
  EXPECT_TRUE(ForgetPairMemory(platform_, folder1_, folder2_)) << "none to forget is fine";
  ASSERT_TRUE(RunPair().MemoryKept);
  EXPECT_TRUE(HasPairMemory(platform_, folder1_, folder2_));
  ::unlink(Up("a.txt").c_str());
  EXPECT_EQ(PlanLines(), std::vector<std::string>{">- a.txt"});
  EXPECT_TRUE(ForgetPairMemory(platform_, folder1_, folder2_));
  EXPECT_FALSE(HasPairMemory(platform_, folder1_, folder2_));
  EXPECT_TRUE(PairsFiles().empty());
  // The disk is the same as when the plan said ">- a.txt"; only the memory is gone, and the same
  // missing file now reads as new below.
  EXPECT_EQ(PlanLines(), std::vector<std::string>{"< a.txt"});
  EXPECT_TRUE(Exists(Low("a.txt")));
}

}  // namespace
}  // namespace tandrel
