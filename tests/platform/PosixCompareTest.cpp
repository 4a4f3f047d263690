// SPDX-License-Identifier: GPL-3.0-or-later
// The compare command: diff on two files, every name one argument, no shell.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>

#include "Locales.h"
#include "UsableLocale.h"
#include "PosixTestSupport.h"

namespace tandrel {
namespace {

using posixtest::Exists;
using posixtest::PosixPlatformTest;
using posixtest::ReadBytes;
using posixtest::ScopedEnv;
using posixtest::TempFolder;
using posixtest::WriteBytes;

class RunCompareTest : public PosixPlatformTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(Host("up").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Host("low").c_str(), 0755), 0);
    WriteBytes(Host("out.txt"), "JUNK FROM BEFORE\n");
    // A shell, if one ran, would work in the current folder: make it one we can look into.
    ASSERT_NE(::getcwd(oldCwd_, sizeof oldCwd_), nullptr);
    ASSERT_EQ(::chdir(root_.Path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(::chdir(oldCwd_), 0); }

  std::string Output() const { return ReadBytes(Host("out.txt")).value_or("(no output file)"); }

  char oldCwd_[PATH_MAX] = {};
};

TEST_F(RunCompareTest, EveryNameReachesDiffAsOneArgument) {
  const std::string names[] = {
      "plain.txt", "a b.txt", "quo\"te's", "$(touch pwned)", "`touch pwned2`", "-leading-dash",
      "--report-identical-files", "new\nline", "amp&ersand;semi|pipe", "star*?", "bad\xFF",
      "back\\slash",
  };
  int index = 0;
  for (const auto& name : names) {
    ++index;
    WriteBytes(Host("up/") + name, "same\nupper line " + std::to_string(index) + "\n");
    WriteBytes(Host("low/") + name, "same\nlower line " + std::to_string(index) + "\n");
    std::string shown = name;
    if (shown.find('\\') != std::string::npos) shown.replace(shown.find('\\'), 1, "\xEF\x81\x9C");
    ASSERT_EQ(platform_.RunCompare("C:\\up\\" + shown, "C:\\low\\" + shown, "C:\\out.txt").exitStatus, 1)
        << name;
    const std::string output = Output();
    EXPECT_NE(output.find("-upper line " + std::to_string(index) + "\n"), std::string::npos)
        << name << "\n" << output;
    EXPECT_NE(output.find("+lower line " + std::to_string(index) + "\n"), std::string::npos)
        << name << "\n" << output;
    EXPECT_EQ(output.find("JUNK"), std::string::npos) << "the output file was not emptied";
  }
  for (const char* trap : {"pwned", "pwned2"}) {
    EXPECT_FALSE(Exists(Host(trap))) << "a shell ran";
    EXPECT_FALSE(Exists(Host(std::string("up/") + trap)));
  }
}

TEST_F(RunCompareTest, IdenticalFilesAreReported) {
  WriteBytes(Host("up/twin.txt"), "one\ntwo\n");
  WriteBytes(Host("low/twin.txt"), "one\ntwo\n");
  const CompareRun run = platform_.RunCompare("C:\\up\\twin.txt", "c:\\low\\twin.txt", "C:\\out.txt");
  EXPECT_EQ(run.startError, 0);
  EXPECT_FALSE(run.notFiles);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(Output().find("identical"), std::string::npos) << Output();
}

TEST_F(RunCompareTest, ErrorsOfDiffGoIntoTheOutput) {
  WriteBytes(Host("low/only.txt"), "x\n");
  // A missing file is the command's to report: it runs, and says so in trouble.
  const CompareRun run = platform_.RunCompare("C:\\up\\gone.txt", "C:\\low\\only.txt", "C:\\out.txt");
  EXPECT_EQ(run.startError, 0);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(Output().find("gone.txt"), std::string::npos) << Output();
}

TEST_F(RunCompareTest, OutputInTheLocalesCodeSetIsShownAsWritten) {
  // diff speaks the user's language in the user's code set; shown, it reads as it was meant.
  WriteBytes(Host("low/only.txt"), "x\n");
  for (const char* locale : {"ja_JP.eucJP", "ja_JP.UTF-8"}) {
    posixtest::ScopedLocale scoped(locale);
    if (!posixtest::Usable(scoped, locale)) continue;
    ScopedEnv language("LANGUAGE", std::nullopt);
    const CompareRun run =
        platform_.RunCompare("C:\\up\\gone.txt", "C:\\low\\only.txt", "C:\\out.txt");
    ASSERT_EQ(run.exitStatus, 2) << locale;
    const std::string shown = platform_.CommandOutputText(Output());
    EXPECT_NE(shown.find("\xE3\x81\x9D\xE3\x81\xAE\xE3\x82\x88\xE3\x81\x86\xE3\x81\xAA"),
              std::string::npos)  // "そのような", the start of "No such file" in Japanese
        << locale << ": " << shown;
    EXPECT_NE(shown.find("gone.txt"), std::string::npos) << locale << ": " << shown;
  }
}

TEST_F(RunCompareTest, CommandThatCannotStartGivesItsErrorNumber) {
  WriteBytes(Host("up/a.txt"), "a\n");
  WriteBytes(Host("low/a.txt"), "b\n");
  {
    TempFolder emptyBin;
    ScopedEnv path("PATH", emptyBin.Path());
    EXPECT_NE(platform_.RunCompare("C:\\up\\a.txt", "C:\\low\\a.txt", "C:\\out.txt").startError, 0);
  }
  struct Case {
    const char* upper;
    const char* lower;
    const char* output;
  } cases[] = {
      {"C:\\..\\up\\a.txt", "C:\\low\\a.txt", "C:\\out.txt"},
      {"C:\\up\\a.txt", "Q:\\low\\a.txt", "C:\\out.txt"},
      {"C:\\up\\a.txt", "C:\\low\\a.txt", "relative.txt"},
      {"C:\\up\\a.txt", "C:\\low\\a.txt", "C:\\no-output-file.txt"},
  };
  for (const auto& c : cases)
    EXPECT_NE(platform_.RunCompare(c.upper, c.lower, c.output).startError, 0)
        << c.upper << " " << c.lower;
  EXPECT_FALSE(Exists(Host("no-output-file.txt")));
  // With diff back on the path the same files compare.
  EXPECT_EQ(platform_.RunCompare("C:\\up\\a.txt", "C:\\low\\a.txt", "C:\\out.txt").startError, 0);
  EXPECT_NE(Output().find("+b"), std::string::npos);
}

TEST_F(RunCompareTest, OnlyPlainFilesAreCompared) {
  // A named pipe would block diff (and the window waiting for it) until someone writes to it.
  WriteBytes(Host("up/a.txt"), "a\n");
  ASSERT_EQ(::mkfifo(Host("low/a.txt").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(Host("low/folder").c_str(), 0755), 0);
  WriteBytes(Host("up/folder"), "a file\n");
  ASSERT_EQ(::symlink("a.txt", Host("low/link-to-pipe").c_str()), 0);
  WriteBytes(Host("up/link-to-pipe"), "x\n");
  for (const char* name : {"a.txt", "folder", "link-to-pipe"}) {
    WriteBytes(Host("out.txt"), "");
    const CompareRun run = platform_.RunCompare(std::string("C:\\up\\") + name,
                                                std::string("C:\\low\\") + name, "C:\\out.txt");
    EXPECT_TRUE(run.notFiles) << name;
    EXPECT_EQ(Output(), "") << name << ": nothing ran";
  }
  // A link to a plain file is compared as that file.
  WriteBytes(Host("low/b.txt"), "b\n");
  WriteBytes(Host("up/b-link"), "a\n");
  ASSERT_EQ(::symlink("b.txt", Host("low/b-link").c_str()), 0);
  EXPECT_EQ(platform_.RunCompare("C:\\up\\b-link", "C:\\low\\b-link", "C:\\out.txt").exitStatus, 1);
}

// A compare command that takes long (here one that starts a second process and waits for it)
// ends, with everything it started, as soon as the caller stops waiting; until then it runs.
TEST_F(RunCompareTest, StoppedCommandEndsWithItsWholeGroup) {
  WriteBytes(Host("up/a.txt"), "a\n");
  WriteBytes(Host("low/a.txt"), "b\n");
  TempFolder bin;
  const std::string started = bin / "started";
  WriteBytes(bin / "diff", "#!/bin/sh\nsleep 600 &\necho $$ $! > '" + started + "'\nwait\n");
  ASSERT_EQ(::chmod((bin / "diff").c_str(), 0755), 0);
  ScopedEnv path("PATH", bin.Path() + ":/usr/bin:/bin");

  int asked = 0;
  int askedAfterStart = 0;
  const auto begun = std::chrono::steady_clock::now();
  const CompareRun run =
      platform_.RunCompare("C:\\up\\a.txt", "C:\\low\\a.txt", "C:\\out.txt", [&] {
        ++asked;
        if (Exists(started)) ++askedAfterStart;
        return askedAfterStart < 5 && std::chrono::steady_clock::now() - begun < std::chrono::seconds(30);
      });
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.startError, 0);
  EXPECT_GE(asked, 5);
  const std::string pids = ReadBytes(started).value_or("");
  long shell = 0, sleeper = 0;
  ASSERT_EQ(std::sscanf(pids.c_str(), "%ld %ld", &shell, &sleeper), 2) << pids;
  // Both are gone; one that nobody has waited for yet may linger as a zombie for a moment.
  const auto ended = [](long pid) {
    for (int i = 0; i < 100; ++i) {
      const std::optional<std::string> stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
      if (!stat) return true;
      const std::size_t paren = stat->rfind(')');
      if (paren != std::string::npos && stat->compare(paren + 2, 1, "Z") == 0) return true;
      ::usleep(20'000);
    }
    return false;
  };
  EXPECT_TRUE(ended(shell));
  EXPECT_TRUE(ended(sleeper));
}

// Asked to wait on, a quick compare runs to its end as before.
TEST_F(RunCompareTest, WaitingCommandRunsToItsEnd) {
  WriteBytes(Host("up/a.txt"), "a\n");
  WriteBytes(Host("low/a.txt"), "b\n");
  const CompareRun run = platform_.RunCompare("C:\\up\\a.txt", "C:\\low\\a.txt",
                                              "C:\\out.txt", [] { return true; });
  EXPECT_FALSE(run.stopped);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(Output().find("+b"), std::string::npos);
}

}  // namespace
}  // namespace tandrel
