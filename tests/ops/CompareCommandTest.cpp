// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/CompareCommand.h"

#include <functional>

#include "tests/ops/OpsFixture.h"

namespace tandrel {
namespace {

// Exercises M_P_CompareClick, which runs a compare command on the selected file and its namesake
// and returns the command's output, or an empty optional after showing a message box. Each test
// puts files into the fake platform, refills both lists, selects a name and clicks. The command's
// arguments are then read from fake.runs and the user's view from messages.shown. Output travels
// through a temporary file, so the tests also look for files left behind. Refill has to follow the
// file setup, and Select has to follow Refill.
class CompareCommandTest : public OpsFixture {
 protected:
  // Our temporary files still in the temporary folder.
  std::vector<std::string> LeftoverTempFiles() const {
    // These tests do not clear tempFilesMade, so one call after a loop covers the files made in
    // all its rounds.
    std::vector<std::string> left;
    for (const auto& path : fake.tempFilesMade)
      if (fake.Exists(path)) left.push_back(path);
    return left;
  }
};

TEST_F(CompareCommandTest, TheUpperFileComesFirstWhicheverListActs) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon));
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon + 5));
  Refill();
  for (bool upperActs : {true, false}) {
    SCOPED_TRACE(upperActs);
    Select(upperActs ? list1 : list2, "f.txt");
    // Runs pile up in the fake; without this the second round would find two and fail the size
    // check.
    fake.runs.clear();

    const auto output = M_P_CompareClick(fake, messages, upperActs, Panes());

    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, "compared f.txt with f.txt\n");
    ASSERT_EQ(fake.runs.size(), 1u);
    EXPECT_EQ(fake.runs[0].upper, "C:\\UP\\f.txt");
    EXPECT_EQ(fake.runs[0].lower, "C:\\LOW\\f.txt");
    // rfind with start position 0 can match only at index 0, so this is a test for the prefix; the
    // rest of the temporary name is left open.
    EXPECT_EQ(fake.runs[0].output.rfind("C:\\TEMP\\Tdl", 0), 0u);
    EXPECT_TRUE(LeftoverTempFiles().empty());
  }
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(list1.Selected(), 0);  // the lists and their selections are left alone
  EXPECT_EQ(list2.Selected(), 0);
}

TEST_F(CompareCommandTest, OutputIsWholeWithItsZeroBytesAndMayBeEmpty) {
  struct Case {
    // The bytes the command writes, and the bytes the caller must get back. Strings with a zero
    // byte are built with an explicit length, because construction from a bare literal would stop
    // at the zero: "abc\0def" would shrink from 7 bytes to 3.
    std::string written, shown;
  } cases[] = {
      {"", ""},
      {std::string("abc\0def", 7), std::string("abc\0def", 7)},
      {std::string("\0", 1), std::string("\0", 1)},
      {"line 1\r\nline 2\r\n", "line 1\r\nline 2\r\n"},
      {"\x83\x41\xff\xfe", "\x83\x41\xff\xfe"},
  };
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon));
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon));
  Refill();
  Select(list1, "f.txt");
  for (const auto& c : cases) {
    fake.compareOutput = [&](auto*, auto*) { return c.written; };
    const auto output = M_P_CompareClick(fake, messages, true, Panes());
    // Empty output is still success: the first case must give an optional that holds "", not an
    // empty optional.
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, c.shown);
  }
  EXPECT_TRUE(LeftoverTempFiles().empty());
}

TEST_F(CompareCommandTest, TheOlderFamilyRunsExactly136BytesAndRefuses137) {
  fake.SetPlatformId(VER_PLATFORM_WIN32_WINDOWS);
  fake.AddFolder("C:\\UPX");
  const std::string name(40, 'n');
  for (const char* upper : {"C:\\UP\\", "C:\\UPX\\"}) {
    fake.AddFile(upper + name, 1, FakePlatform::Time(kNoon));
  }
  fake.AddFile("C:\\LOW\\" + name, 1, FakePlatform::Time(kNoon));
  struct Case {
    std::string upperFolder;
    std::size_t lineLength;
    bool runs;
  } cases[] = {{"C:\\UP\\", 136, true}, {"C:\\UPX\\", 137, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lineLength);
    folder1 = c.upperFolder;
    Refill();
    Select(list1, name);
    messages.shown.clear();
    fake.runs.clear();

    const auto output = M_P_CompareClick(fake, messages, true, Panes());

    // Guards the call to back() below, which is undefined on an empty vector.
    ASSERT_FALSE(fake.tempFilesMade.empty());
    // Rebuilds the line from the same paths to prove that the case really has the length it
    // claims; if the temporary name or the command's wording changes length, this fails before the
    // limit is blamed.
    EXPECT_EQ(CompareCommandLine(false, folder1 + name, folder2 + name, fake.tempFilesMade.back()).size(),
              c.lineLength);
    EXPECT_EQ(output.has_value(), c.runs);
    EXPECT_EQ(fake.runs.size(), c.runs ? 1u : 0u);
    if (!c.runs) {
      EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{{kPathTooDeepMessage, MB_OK}}));
    }
    EXPECT_TRUE(LeftoverTempFiles().empty());
  }
}

TEST_F(CompareCommandTest, TheNtFamilyMakesNoLengthTest) {
  // The two paths take 206 and 207 bytes, so the line is far beyond the 136 bytes at which the
  // older family stops.
  const std::string name(200, 'n');
  fake.AddFile("C:\\UP\\" + name, 1, FakePlatform::Time(kNoon));
  fake.AddFile("C:\\LOW\\" + name, 1, FakePlatform::Time(kNoon));
  Refill();
  Select(list1, name);
  EXPECT_TRUE(M_P_CompareClick(fake, messages, true, Panes()).has_value());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(CompareCommandTest, TroubleThatTheCommandExplainsIsShownAsItsOutput) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon));
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon));
  Refill();
  Select(list1, "f.txt");
  // Status 2 is how diff reports trouble. Here the output carries diff's own message, so it is
  // returned as a normal result; the "output cut short" case further down has the same status
  // without such a message and must fail.
  fake.compareExitStatus = 2;
  fake.compareOutput = [](const auto*, const auto*) {
    return std::string("diff: C:/LOW/f.txt: Permission denied\n");
  };
  const auto output = M_P_CompareClick(fake, messages, true, Panes());
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(*output, "diff: C:/LOW/f.txt: Permission denied\n");
  EXPECT_TRUE(messages.shown.empty());
}

// The path on each side has to be built from that side's own list entry. Joining the acting list's
// name to both folders would give C:\LOW\Report.txt in the first round.
TEST_F(CompareCommandTest, EachSideNamesItsOwnFileWhenTheNamesDifferInCase) {
  fake.AddFile("C:\\UP\\Report.txt", 1, FakePlatform::Time(kNoon));
  fake.AddFile("C:\\LOW\\report.TXT", 1, FakePlatform::Time(kNoon + 5));
  Refill();
  for (bool upperActs : {true, false}) {
    SCOPED_TRACE(upperActs);
    Select(upperActs ? list1 : list2, upperActs ? "Report.txt" : "report.TXT");
    fake.runs.clear();
    ASSERT_TRUE(M_P_CompareClick(fake, messages, upperActs, Panes()).has_value());
    ASSERT_EQ(fake.runs.size(), 1u);
    EXPECT_EQ(fake.runs[0].upper, "C:\\UP\\Report.txt");
    EXPECT_EQ(fake.runs[0].lower, "C:\\LOW\\report.TXT");
  }
}

TEST_F(CompareCommandTest, FailuresAreReportedAndLeaveNoTemporaryFile) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon));
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon));
  Refill();
  Select(list1, "f.txt");
  struct Case {
    const char* what;
    // Sets the one fault of the case on the fake, just before the click.
    std::function<void()> arrange;
    std::string message;
  } cases[] = {
      {"start failure", [&] { fake.compareStartError = 2; }, "比較に失敗しました． code=2"},
      {"output gone", [&] { fake.removeOutputOnCompare = true; }, kCompareFailedMessage},
      {"no memory", [&] { fake.forcedReadResult = ReadResult::NoMemory; }, kNoMemoryMessage},
      {"no temporary file", [&] { fake.failTempFile = true; }, kCompareFailedMessage},
      {"not a plain file", [&] { fake.AddFolder("C:\\LOW\\f.txt"); },
       kCompareFailedMessage},
      // Trouble with no word of the command's: its output could not be written whole.
      {"output cut short", [&] {
         fake.compareExitStatus = 2;
         fake.compareOutput = [](const auto*, const auto*) { return std::string("@@ -1 +1 @@\n-a"); };
       }, kCompareFailedMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Faults stay set in the fake, so each round first takes back those of the rounds before.
    // compareOutput is not among them, which is why the case that replaces it stands last.
    fake.compareStartError = 0;
    fake.removeOutputOnCompare = false;
    fake.forcedReadResult.reset();
    fake.failTempFile = false;
    fake.compareExitStatus = 0;
    // Puts a plain file back at the path that the "not a plain file" case turns into a folder. The
    // lists are not refilled: a compare keeps the selection, so the one Select above serves all
    // rounds.
    fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon));
    messages.shown.clear();
    c.arrange();

    EXPECT_FALSE(M_P_CompareClick(fake, messages, true, Panes()).has_value());

    EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{{c.message, MB_OK}}));
    EXPECT_TRUE(LeftoverTempFiles().empty());
  }
}

}  // namespace
}  // namespace tandrel
