// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FolderStepWork.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/FileList.h"
#include "core/Marking.h"
#include "tests/core/FolderPairTrees.h"

namespace tandrel {
namespace {

using namespace steptest;

// The tests build real folder trees, u for the upper side and l for the lower, run the work on the
// pair T in both and check the state and counts that come back. Two tests take a permission away
// and read as an unprivileged user. The tests of order and cancelling drive FolderStepWork
// directly, where Start hands results to a callback and Wait must return before the collected
// results are read. The last test needs no disk and checks how the rows of two lists are paired.
class FolderStepWorkTest : public FolderPairTest {};

// One row: the trees below T on both sides, the attribute mask of the request, and the state with
// its two counts. Differing counts files present on both sides with other times, OneSided counts
// entries without a namesake.
struct Case {
  const char* name;
  std::vector<Node> upper;
  std::vector<Node> lower;
  std::uint32_t attributes;
  StepState state;
  std::uint32_t differing;
  std::uint32_t oneSided;
};

TEST_F(FolderStepWorkTest, StatesOfRealFolderPairs) {
  const std::vector<Node> deep{D("a"), D("a/b"), D("a/b/c"), D("a/b/c/d"), D("a/b/c/d/e"),
                               F("a/b/c/d/e/f.txt"), F("top.txt")};
  std::vector<Node> deepNewer = deep;
  // Entry 5 is the file at the bottom, behind its five folders; a folder added to the front of
  // deep would shift it. One second is the smallest difference that counts, since fractions are
  // dropped.
  deepNewer[5] = F("a/b/c/d/e/f.txt", kBase + 1);
  // In the last row file 1 is five seconds newer below and d/2 five seconds older, so two differ
  // whatever the direction, while d/3 and d/4 have no namesake and give two one-sided. A file
  // against a folder of the same name also gives two, one for either side.
  const std::vector<Case> cases{
      {"same trees", deep, deep, faAnyFile, StepState::InStep, 0, 0},
      {"empty folders", {}, {}, faAnyFile, StepState::InStep, 0, 0},
      {"a file differing five levels down", deep, deepNewer, faAnyFile,
       StepState::DiffersInside, 1, 0},
      {"a file only on one side", {F("a.txt"), F("b.txt")}, {F("a.txt")}, faAnyFile,
       StepState::DiffersInside, 0, 1},
      {"an empty folder only on one side", {D("x"), D("empty")}, {D("x")}, faAnyFile,
       StepState::DiffersInside, 0, 1},
      {"a folder alone counts once, whatever it holds", {D("x"), F("x/1"), F("x/2")}, {},
       faAnyFile, StepState::DiffersInside, 0, 1},
      {"a file against a folder of the same name", {F("n")}, {D("n")}, faAnyFile,
       StepState::DiffersInside, 0, 2},
      {"the same second, other fractions", {F("t", kBase, 100'000'000)},
       {F("t", kBase, 900'000'000)}, faAnyFile, StepState::InStep, 0, 0},
      {"a hidden file counts where the list shows it", {F(".hidden"), F("a")}, {F("a")},
       faAnyFile, StepState::DiffersInside, 0, 1},
      {"a hidden file does not count where the list leaves it out", {F(".hidden"), F("a")},
       {F("a")}, faAnyFile & ~faHidden, StepState::InStep, 0, 0},
      {"case-variant names are namesakes", {F("Readme.TXT"), D("Sub"), F("Sub/x")},
       {F("README.txt"), D("SUB"), F("SUB/X")}, faAnyFile, StepState::InStep, 0, 0},
      {"two names of one case-folded form against one", {F("a"), F("A")}, {F("a")}, faAnyFile,
       StepState::DiffersInside, 0, 1},
      {"a link loop is not followed", {D("s"), L("s/up", ".."), F("s/f")},
       {D("s"), L("s/up", ".."), F("s/f")}, faAnyFile, StepState::LinksNotFollowed, 0, 0},
      {"a link to a folder on one side only", {D("s"), L("s/up", "..")}, {D("s")}, faAnyFile,
       StepState::DiffersInside, 0, 1},
      {"differences add up over the tree", {F("1", kBase), D("d"), F("d/2", kBase), F("d/3")},
       {F("1", kBase + 5), D("d"), F("d/2", kBase - 5), F("d/4")}, faAnyFile,
       StepState::DiffersInside, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both trees go before the next is built, because an entry left from the row before could
    // count as one-sided.
    posixtest::RemoveTree(Host("u"));
    posixtest::RemoveTree(Host("l"));
    Make(c.upper, c.lower);
    const FolderStep step = Run(Request(c.attributes));
    EXPECT_EQ(step.State, c.state);
    EXPECT_EQ(step.Differing, c.differing);
    EXPECT_EQ(step.OneSided, c.oneSided);
  }
}

// The times lie a millisecond apart but on either side of a whole second. The marks go by whole
// seconds, so the folder step has to see a difference here as well.
TEST_F(FolderStepWorkTest, SameStateAsTheMarksOfTheListsWouldSay) {
  // The lists' own marking of two files against the comparison below, at a local offset.
  Make({F("f", kBase, 999'000'000)}, {F("f", kBase + 1, 0)});
  FolderStepRequest request = Request();
  // Converting one second to local time and taking that second off again leaves the bare offset in
  // ticks. Nine hours ahead, 1 s becomes 32401 s, and 32400 s remain.
  request.LocalOffset =
      platform_.FileTimeToLocalFileTime(kFileTimeTicksPerSecond) - kFileTimeTicksPerSecond;
  ListItems upper, lower;
  FillFileList(platform_, "C:\\u\\T\\", upper);
  FillFileList(platform_, "C:\\l\\T\\", lower);
  MarkListPair(upper, lower);
  // If the lists did not mark the file as older, agreement with the folder step below would prove
  // nothing.
  ASSERT_EQ(upper[0].ImageIndex, cmOlder);
  const FolderStep step = Run(request);
  EXPECT_EQ(step.State, StepState::DiffersInside);
  EXPECT_EQ(step.Differing, 1u);
}

TEST_F(FolderStepWorkTest, TimesWithinTheStepOfAFileSystemAreTheSame) {
  // A copy on a file system that keeps times in 2-second steps comes back a second off.
  Make({D("s"), F("s/copied", kBase), F("s/changed", kBase)},
       {D("s"), F("s/copied", kBase + 1), F("s/changed", kBase + 2)});
  FolderStepRequest request = Request();
  // The rfind at position 0 tests for a prefix, so the lower side alone has a step of two seconds.
  // That is enough for the pair: one second off is below the step and the same, two seconds off
  // reaches it and differs.
  request.TimeStep = [](const std::string& folder) -> FileTime {
    return folder.rfind("C:\\l\\", 0) == 0 ? 2 * kFileTimeTicksPerSecond : 0;
  };
  FolderStep step = Run(request);
  EXPECT_EQ(step.State, StepState::DiffersInside);
  EXPECT_EQ(step.Differing, 1u);  // only the file two seconds off
  step = Run(Request());
  EXPECT_EQ(step.Differing, 2u);  // without steps, both
}

TEST_F(FolderStepWorkTest, AnUnreadableFolderBelowIsNamed) {
  Make({D("open"), F("open/f"), D("open/shut"), F("open/shut/g")},
       {D("open"), F("open/f"), D("open/shut"), F("open/shut/g")});
  ::chmod(Host("l/T/open/shut").c_str(), 0);
  // Mode 0 keeps out the owner of a folder too, so handing over the tree does not open the shut
  // folder.
  posixtest::GiveToUnprivilegedUser(root_.Path());
  // Unprivileged, so that the permission stops the read as it would for any user.
  const std::string outcome = posixtest::RunUnprivileged([&]() -> std::string {
    const FolderStep step = Run(Request());
    // A wrong state comes back as its number, so the comparison outside shows which one it was.
    if (step.State != StepState::Unreadable) return "state " + std::to_string(int(step.State));
    return step.Unreadable;
  });
  ::chmod(Host("l/T/open/shut").c_str(), 0755);
  EXPECT_EQ(outcome, "C:\\l\\T\\open\\shut\\");
}

// The file a has no namesake, which settles that the pair differs whatever the shut folder holds.
// The folder that could not be read is still named beside that state.
TEST_F(FolderStepWorkTest, AKnownDifferenceOutweighsAnUnreadableFolder) {
  Make({F("a"), D("shut")}, {D("shut")});
  ::chmod(Host("u/T/shut").c_str(), 0);
  posixtest::GiveToUnprivilegedUser(root_.Path());
  const std::string outcome = posixtest::RunUnprivileged([&]() -> std::string {
    const FolderStep step = Run(Request());
    if (step.State != StepState::DiffersInside || step.OneSided != 1) return "not differing";
    return step.Unreadable;
  });
  ::chmod(Host("u/T/shut").c_str(), 0755);
  EXPECT_EQ(outcome, "C:\\u\\T\\shut\\");
}

TEST_F(FolderStepWorkTest, AFolderMissingOnDiskIsNotKnown) {
  Make({}, {});
  FolderStepRequest request = Request();
  // The upper folder T exists and the lower name does not, as when a folder goes after its list
  // was read. The result is unreadable, not a one-sided entry.
  request.Pairs = {FolderPair{0, 0, "T", "Gone"}};
  const FolderStep step = Run(request);
  EXPECT_EQ(step.State, StepState::Unreadable);
  EXPECT_EQ(step.Unreadable, "C:\\l\\Gone\\");
}

TEST_F(FolderStepWorkTest, PairsAtTheTopOfTheListsComeFirst) {
  ::mkdir(Host("u").c_str(), 0755);
  ::mkdir(Host("l").c_str(), 0755);
  FolderStepRequest request = Request();
  request.Pairs.clear();
  for (std::uint32_t k = 0; k < 20; ++k) {
    // Counting from 100 gives all names three digits, so their alphabetical order is also the row
    // order.
    const std::string name = "f" + std::to_string(100 + k);
    Build(Host("u/" + name), {D("a"), F("a/x")});
    Build(Host("l/" + name), {D("a"), F("a/x")});
    request.Pairs.push_back(FolderPair{k, k, name, name});
  }
  // With one thread the results arrive in the order the pairs are taken; several threads could
  // finish them in another order.
  FolderStepWork work(platform_, FolderStepWork::Options{1, false});
  std::vector<std::uint32_t> order;
  work.Start(request, [&](std::uint64_t, const FolderStepResult& r) {
    order.push_back(r.UpperRow);  // one thread: no lock needed
  });
  work.Wait();
  // The count is checked first because an empty order would pass as sorted.
  ASSERT_EQ(order.size(), 20u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(FolderStepWorkTest, CancelStopsAtOnceAndANewStartReplacesTheWork) {
  ::mkdir(Host("u").c_str(), 0755);
  ::mkdir(Host("l").c_str(), 0755);
  FolderStepRequest big = Request();
  big.Pairs.clear();
  std::vector<Node> tree;
  for (int d = 0; d < 6; ++d) {
    tree.push_back(D("d" + std::to_string(d)));
    for (int f = 0; f < 3; ++f) tree.push_back(F("d" + std::to_string(d) + "/f" + std::to_string(f)));
  }
  // Forty pairs against two threads leave plenty undone when the work is cancelled.
  for (std::uint32_t k = 0; k < 40; ++k) {
    const std::string name = "p" + std::to_string(k);
    Build(Host("u/" + name), tree);
    Build(Host("l/" + name), tree);
    big.Pairs.push_back(FolderPair{k, k, name, name});
  }
  Make({F("a")}, {F("a"), F("b")});

  // Two threads, and every result of the first work holds its thread until the work has been
  // dropped: however fast the machine, each thread can hand over at most one result of it.
  constexpr unsigned threads = 2;
  FolderStepWork work(platform_, FolderStepWork::Options{threads, false});
  std::mutex mutex;
  std::condition_variable dropped;
  bool cancelled = false;
  std::uint64_t first = 0;
  std::vector<std::pair<std::uint64_t, FolderStepResult>> results;
  const auto deliver = [&](std::uint64_t generation, const FolderStepResult& r) {
    std::unique_lock<std::mutex> lock(mutex);
    results.emplace_back(generation, r);
    dropped.wait(lock, [&] { return cancelled || generation != first; });
  };
  {
    // Held while starting, so that `first` is known before any result arrives.
    const std::lock_guard<std::mutex> lock(mutex);
    first = work.Start(big, deliver);
  }
  // Cancel comes before the flag is set. The other way round, released threads could go on and
  // hand over more of the first work. Cancel also has to return while threads are still held in
  // the callback, since they are let go only afterwards.
  work.Cancel();
  {
    const std::lock_guard<std::mutex> lock(mutex);
    cancelled = true;
  }
  dropped.notify_all();
  work.Wait();

  const std::uint64_t second = work.Start(big, deliver);
  const std::uint64_t third = work.Start(Request(), deliver);  // replaces the second at once
  work.Wait();
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  const std::lock_guard<std::mutex> lock(mutex);
  std::size_t ofThird = 0;
  for (const auto& [generation, r] : results)
    if (generation == third) {
      ++ofThird;
      EXPECT_EQ(r.Step.State, StepState::DiffersInside);
      EXPECT_EQ(r.Step.OneSided, 1u);
    }
  // The third request holds the one pair T, so its result must arrive exactly once. Results of the
  // second work may or may not have come and are not checked.
  EXPECT_EQ(ofThird, 1u);
  // The dropped work handed over nothing more after it was dropped.
  std::size_t ofFirst = 0;
  for (const auto& [generation, r] : results) ofFirst += generation == first;
  // This is an upper bound, as a thread may not have reached the callback before the cancel.
  EXPECT_LE(ofFirst, threads);
}

// Row 1 (beta) pairs with row 0 (BETA) by folded letters. For gamma both lower rows 2 and 3 would
// do, and row 2 wins with the same bytes, which leaves row 3 alone. The upper delta is a file, so
// it appears in neither result while the lower folder delta stands alone.
TEST(PairTopFolders, FoldersPairByTheMarkingsNameRule) {
  ListItems upper, lower;
  upper.Assign({TListItem{"Alpha", "", "", ekFolder}, TListItem{"beta", "", "", ekFolder},
                TListItem{"gamma", "", "", ekFolder}, TListItem{"delta", "", "", ekFile}});
  lower.Assign({TListItem{"BETA", "", "", ekFolder}, TListItem{"delta", "", "", ekFolder},
                TListItem{"gamma", "", "", ekFolder}, TListItem{"Gamma", "", "", ekFolder}});
  const TopFolders top = PairTopFolders(upper, lower);
  ASSERT_EQ(top.Pairs.size(), 2u);
  EXPECT_EQ(top.Pairs[0].UpperRow, 1u);
  EXPECT_EQ(top.Pairs[0].LowerRow, 0u);
  EXPECT_EQ(top.Pairs[0].LowerName, "BETA");
  EXPECT_EQ(top.Pairs[1].UpperRow, 2u);
  EXPECT_EQ(top.Pairs[1].LowerRow, 2u);  // the same bytes pair first
  EXPECT_EQ(top.UpperAlone, (std::vector<std::uint32_t>{0}));
  // A file of the same name is no namesake of a folder.
  EXPECT_EQ(top.LowerAlone, (std::vector<std::uint32_t>{1, 3}));
}

}  // namespace
}  // namespace tandrel
