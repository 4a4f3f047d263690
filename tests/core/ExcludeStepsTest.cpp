// SPDX-License-Identifier: GPL-3.0-or-later
// Folder states with entries left out, on real folders and real Git work trees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "core/FolderStepWork.h"
#include "tests/platform/PosixTestSupport.h"

namespace tandrel {
namespace {

using Tree = std::vector<std::pair<std::string, std::string>>;

// The pair C:\u\T\ and C:\l\T\; `upper` and `lower` list files (a trailing '/' makes a
// folder) with their contents, all written at one second.
class ExcludeStepsTest : public posixtest::PosixPlatformTest {
 protected:

  void Make(const Tree& upper, const Tree& lower) {
    posixtest::RemoveTree(Host("u"));
    posixtest::RemoveTree(Host("l"));
    Build(Host("u/T"), upper);
    Build(Host("l/T"), lower);
  }

  static void Build(const std::string& root, const Tree& tree) {
    for (std::size_t slash = root.find('/', 1); slash != std::string::npos;
         slash = root.find('/', slash + 1))
      ::mkdir(root.substr(0, slash).c_str(), 0755);
    ::mkdir(root.c_str(), 0755);
    for (const auto& [path, bytes] : tree) {
      const std::string host = root + "/" + path;
      for (std::size_t slash = host.find('/', root.size() + 1); slash != std::string::npos;
           slash = host.find('/', slash + 1))
        ::mkdir(host.substr(0, slash).c_str(), 0755);
      if (path.back() == '/') continue;
      posixtest::WriteBytes(host, bytes);
      const struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
      ::utimensat(AT_FDCWD, host.c_str(), times, 0);
    }
  }

  // Makes the host folder a Git work tree.
  static void GitInit(const std::string& host) {
    ASSERT_EQ(std::system(("git init -q '" + host + "'").c_str()), 0);
  }

  FolderStep Run(const ExcludeSettings& settings) {
    FolderStepRequest request;
    request.UpperFolder = "C:\\u\\";
    request.LowerFolder = "C:\\l\\";
    request.Pairs = {FolderPair{0, 0, "T", "T"}};
    request.Exclude = std::make_shared<ExcludeFilter>(platform_, settings, request.UpperFolder,
                                                      request.LowerFolder);
    FolderStepWork work(platform_);
    std::mutex mutex;
    std::vector<FolderStepResult> results;
    work.Start(std::move(request), [&](std::uint64_t, const FolderStepResult& r) {
      const std::lock_guard<std::mutex> lock(mutex);
      results.push_back(r);
    });
    work.Wait();
    EXPECT_EQ(results.size(), 1u);
    return results.empty() ? FolderStep{} : results.front().Step;
  }
};

struct StepCase {
  const char* name;
  std::vector<std::string> patterns;
  Tree onlyUpper;  // what the upper tree holds beyond the common one
  std::uint32_t oneSided;            // what still counts
};

TEST_F(ExcludeStepsTest, NamePatternsLeaveEntriesOutOfTheStates) {
  const Tree common{{"a.txt", "x"}, {"docs/", ""}, {"docs/b.txt", "x"}};
  const std::vector<StepCase> cases{
      {"nothing left out", {}, {{"a.tmp", ""}}, 1},
      {"a glob on the name", {"*.tmp"}, {{"a.tmp", ""}, {"docs/deep/c.tmp", ""}}, 1},
      {"a glob in the marking's case", {"*.TMP"}, {{"A.tmp", ""}}, 0},
      {"lock files of an office program", {"~$*"}, {{"~$b.docx", ""}, {"docs/~$c.xlsx", ""}}, 0},
      {"a folder pattern leaves folders out with all they hold", {".git\\"},
       {{".git/HEAD", "x"}, {"docs/.git/", ""}}, 0},
      {"a folder pattern leaves files of that name in", {"cache\\"}, {{"cache", "x"}}, 1},
      {"a path below the pair's folders", {"T\\docs\\build\\"},
       {{"docs/build/out.o", ""}, {"build/x.o", ""}}, 1},
      {"`!` takes an entry back in", {"*.log", "!keep.log"}, {{"a.log", ""}, {"keep.log", ""}}, 1},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tree upper = common;
    upper.insert(upper.end(), c.onlyUpper.begin(), c.onlyUpper.end());
    Make(upper, common);
    const FolderStep step = Run(ExcludeSettings{c.patterns, false});
    EXPECT_EQ(step.OneSided, c.oneSided);
    EXPECT_EQ(step.Differing, 0u);
    EXPECT_EQ(step.State, c.oneSided ? StepState::DiffersInside : StepState::InStep);
  }
}

TEST_F(ExcludeStepsTest, AFolderDifferingOnlyInExcludedFilesIsInStep) {
  const Tree upper{{"src/main.c", "x"}, {"src/main.tmp", "1"}};
  Tree lower{{"src/main.c", "x"}, {"src/main.tmp", "2"}};
  Make(upper, lower);
  // The excluded file differs in time on one side only.
  const struct timespec later[2] = {{1'000'000'500, 0}, {1'000'000'500, 0}};
  ::utimensat(AT_FDCWD, Host("l/T/src/main.tmp").c_str(), later, 0);
  EXPECT_EQ(Run({}).State, StepState::DiffersInside);
  EXPECT_EQ(Run(ExcludeSettings{{"*.tmp"}, false}).State, StepState::InStep);
}

TEST_F(ExcludeStepsTest, GitIgnoreRulesLeaveEntriesOut) {
  // A work tree with a .gitignore at its top and one further down, and its copy; the copy
  // lacks what Git ignores.
  const Tree common{
      {".gitignore", "*.o\nbuild/\n"},
      {"main.c", "x"},
      {"src/.gitignore", "*.gen\n!keep.gen\ngen/\n"},
      {"src/a.c", "x"},
  };
  struct GitCase {
    const char* name;
    Tree onlyUpper;
    bool git;
    std::uint32_t oneSided;
  };
  const std::vector<GitCase> cases{
      {"an ignored file", {{"main.o", ""}, {"src/a.o", ""}}, true, 0},
      {"the same without the Git option", {{"main.o", ""}, {"src/a.o", ""}}, false, 2},
      {"a folder pattern", {{"build/x.c", ""}, {"src/gen/y.c", ""}}, true, 0},
      {"a folder pattern leaves a file of that name in", {{"src/gen", ""}}, true, 1},
      {"a nested file's own rule", {{"src/a.gen", ""}}, true, 0},
      {"a nested negation takes a file back in", {{"src/keep.gen", ""}}, true, 1},
      {"a nested file's rules hold below its own folder only", {{"a.gen", ""}}, true, 1},
      {"the exclude file of the repository", {{"secret.txt", ""}}, true, 0},
      {"what Git does not ignore", {{"new.c", ""}}, true, 1},
  };
  for (const GitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tree upper = common;
    upper.insert(upper.end(), c.onlyUpper.begin(), c.onlyUpper.end());
    Make(upper, common);
    GitInit(Host("u/T"));
    posixtest::WriteBytes(Host("u/T/.git/info/exclude"), "secret.txt\n");
    GitInit(Host("l/T"));
    const FolderStep step = Run(ExcludeSettings{{}, c.git});
    EXPECT_EQ(step.OneSided, c.oneSided);
    EXPECT_EQ(step.State, c.oneSided ? StepState::DiffersInside : StepState::InStep);
  }
}

TEST_F(ExcludeStepsTest, AWorkTreeHoldingThePairsFoldersGivesItsRules) {
  // The pair's folders are inside a work tree whose top .gitignore names a path below them.
  Make({{"a.c", "x"}, {"out/x.bin", ""}}, {{"a.c", "x"}});
  GitInit(Host("u"));
  posixtest::WriteBytes(Host("u/.gitignore"), "/T/out/\n");
  EXPECT_EQ(Run(ExcludeSettings{{}, true}).State, StepState::InStep);
  EXPECT_EQ(Run(ExcludeSettings{{}, false}).State, StepState::DiffersInside);
}

TEST_F(ExcludeStepsTest, APairBelowTheTopOfAWorkTreeAsksGitAboutItsWholePath) {
  // The work tree's top is the drive's folder; the pair's folders lie a level below it, and
  // the rule names a path from the top, which only the whole path matches.
  Make({{"a.c", "x"}, {"out/x.bin", ""}, {"keep/out/y.bin", ""}}, {{"a.c", "x"}, {"keep/", ""}});
  GitInit(root_.Path());
  posixtest::WriteBytes(Host(".gitignore"), "u/T/out/\n");
  FolderStep step = Run(ExcludeSettings{{}, true});
  EXPECT_EQ(step.OneSided, 1u) << "keep\\out\\ is another path";
  step = Run(ExcludeSettings{{}, false});
  EXPECT_EQ(step.OneSided, 2u);
}

TEST_F(ExcludeStepsTest, GitsFolderRulesHoldForAFolderOnTheOtherSideOnly) {
  // The upper folder is a work tree whose rules leave `build/` folders out; the lower one is
  // no work tree and alone holds such a folder. Git is told it is a folder, whatever the work
  // tree holds: a rule for folders does not depend on what is on the upper disk.
  struct Case {
    const char* name;
    Tree onlyLower;
    std::uint32_t oneSided;
  };
  const std::vector<Case> cases{
      {"a folder at the top", {{"build/out.o", ""}}, 0},
      {"a folder further down", {{"src/build/", ""}}, 0},
      {"a file of that name stays in", {{"build", "x"}}, 1},
  };
  const Tree common{{".gitignore", "build/\n"}, {"src/a.c", "x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree lower = common;
    lower.insert(lower.end(), c.onlyLower.begin(), c.onlyLower.end());
    Make(common, lower);
    GitInit(Host("u/T"));
    const FolderStep step = Run(ExcludeSettings{{}, true});
    EXPECT_EQ(step.OneSided, c.oneSided);
  }
}

TEST_F(ExcludeStepsTest, ThePatternsTakeBackWhatGitIgnores) {
  Make({{".gitignore", "*.log\n"}, {"a.log", ""}, {"keep.log", ""}}, {{".gitignore", "*.log\n"}});
  GitInit(Host("u/T"));
  const FolderStep step = Run(ExcludeSettings{{"!keep.log"}, true});
  EXPECT_EQ(step.OneSided, 1u);
}

}  // namespace
}  // namespace tandrel
