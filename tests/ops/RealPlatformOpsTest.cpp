// SPDX-License-Identifier: GPL-3.0-or-later
// The copy and compare commands on real folders, the real trash and the real diff.
#include <algorithm>

#include "tests/ops/RealOpsFixture.h"
#include "tests/ops/StoppingCopyMaker.h"

namespace tandrel {
namespace {

using posixtest::Exists;
using posixtest::FolderNames;
using posixtest::ReadBytes;
using posixtest::TempFolder;
using posixtest::WriteBytes;
using opstest::RealPlatformOpsTest;
using opstest::TestHome;
using opstest::SetTimes;
using opstest::ModificationTime;

TEST_F(RealPlatformOpsTest, ACopyAcrossKeepsContentsTimeAndModeAndMarksBothSame) {
  WriteBytes(drive_ + "/up/report.txt", "the upper copy", 0640);
  // The odd nanoseconds make the check at the end strict: a copy that kept only whole seconds
  // would give 0 there, not 123456789.
  SetTimes(drive_ + "/up/report.txt", 1600000000, 123456789);
  Refill();
  // The lists are a snapshot taken by Refill, so the file has to be written first. With no lower
  // file of that name yet, the mark starts as cmNoNamesake.
  ASSERT_EQ(MarkOf(list1_, "report.txt"), cmNoNamesake);
  Select(list1_, "report.txt");

  M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo, true, Panes());

  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(ReadBytes(drive_ + "/low/report.txt"), "the upper copy");
  struct stat st {};
  ASSERT_EQ(::stat((drive_ + "/low/report.txt").c_str(), &st), 0);
  // The mask drops the file type bits of st_mode and leaves the permission bits to compare.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  // The test does not call Refill again, so a change from cmNoNamesake to cmSame can only come
  // from the command refreshing the lists itself.
  EXPECT_EQ(MarkOf(list1_, "report.txt"), cmSame);
  EXPECT_EQ(MarkOf(list2_, "report.txt"), cmSame);
}

TEST_F(RealPlatformOpsTest, TheReplacedFileIsInTheTrashWithItsInfoFile) {
  WriteBytes(drive_ + "/up/plan.txt", "new plan");
  WriteBytes(drive_ + "/low/plan.txt", "old plan");
  SetTimes(drive_ + "/up/plan.txt", 1700000100, 0);
  SetTimes(drive_ + "/low/plan.txt", 1700000000, 0);
  Refill();
  Select(list2_, "plan.txt");  // the lower, older file fetches its newer namesake

  M_P_CopyProc(platform_, messages_, CopyCommand::CopyFrom2, false, Panes());

  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(ReadBytes(drive_ + "/low/plan.txt"), "new plan");
  // TestHome sets XDG_DATA_HOME to its data folder, which puts the trash at data/Trash. The whole
  // run shares it, so files from other tests may lie there too.
  const std::string trash = TestHome() + "/data/Trash";
  bool found = false;
  for (const auto& name : FolderNames(trash + "/files")) {
    // The search goes by contents because the trash may store a file under a changed name when its
    // own is already taken.
    if (ReadBytes(trash + "/files/" + name) != "old plan") continue;
    found = true;
    // The info file has the stored name plus .trashinfo and records the path the file came from.
    const auto info = ReadBytes(trash + "/info/" + name + ".trashinfo");
    ASSERT_TRUE(info.has_value());
    EXPECT_NE(info->find("/low/plan.txt"), std::string::npos) << *info;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(MarkOf(list1_, "plan.txt"), cmSame);
}

TEST_F(RealPlatformOpsTest, ACopyThatFailsHalfwayLeavesTheOldTargetWhole) {
  // 1 MiB is sixteen times the 64 KiB limit set below, so the copy cannot finish.
  const std::string big(1 << 20, 'x');
  WriteBytes(drive_ + "/up/data.bin", big);
  WriteBytes(drive_ + "/low/data.bin", "precious old contents");
  SetTimes(drive_ + "/low/data.bin", 1500000000, 0);
  Refill();
  Select(list1_, "data.bin");
  {
    // Writes beyond 64 KiB fail, for root as well: the copy breaks off in the middle.
    posixtest::ScopedFileSizeLimit limit(64 * 1024);
    M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo, true, Panes());
  }
  EXPECT_EQ(messages_.shown, (std::vector<FakeMessageBox::Shown>{{kCopyFailedMessage, MB_OK}}));
  EXPECT_EQ(ReadBytes(drive_ + "/low/data.bin"), "precious old contents");
  EXPECT_EQ(ModificationTime(drive_ + "/low/data.bin").tv_sec, 1500000000);
  // A lone data.bin shows that no partial or temporary file stayed behind.
  EXPECT_EQ(FolderNames(drive_ + "/low"), std::vector<std::string>{"data.bin"});
  EXPECT_EQ(MarkOf(list2_, "data.bin"), cmOlder);  // both lists were read again all the same
}

// Stopped after its first piece, a copy over a file leaves that file byte for byte as it was
// and no temporary file; a trash command sends nothing to the trash; nothing is said; both
// lists are read again.
TEST_F(RealPlatformOpsTest, ACopyStoppedAfterItsFirstPieceLeavesTheTargetWhole) {
  const std::string trash = TestHome() + "/data/Trash/files";
  std::string big((20 << 20) + 7, '\0');
  // The pattern runs 0, 131, 11, 142 and so on, and repeats only after 251 bytes. As 251 is odd,
  // blocks of a power of two in size do not all look alike.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  for (const CopyCommand command : {CopyCommand::CopyTo, CopyCommand::CopyTo2}) {
    SCOPED_TRACE(command == CopyCommand::CopyTo ? "copy to" : "trash, copy to");
    WriteBytes(drive_ + "/up/data.bin", big);
    WriteBytes(drive_ + "/low/data.bin", "precious old contents");
    SetTimes(drive_ + "/up/data.bin", 1600000000, 0);
    SetTimes(drive_ + "/low/data.bin", 1500000000, 0);
    ::unlink((drive_ + "/low/new.txt").c_str());
    // The lists must be filled before new.txt is written; otherwise its mark at the end would not
    // prove a second reading.
    Refill();
    Select(list1_, "data.bin");
    WriteBytes(drive_ + "/low/new.txt", "made meanwhile");  // listed once the lists are re-read
    // Other tests may have filled the shared trash, so the names are compared before and after
    // instead of expecting an empty folder.
    const auto trashBefore = FolderNames(trash);
    opstest::StoppingCopyMaker maker(1);

    M_P_CopyProc(platform_, messages_, maker, command, true, Panes());

    EXPECT_EQ(maker.reports, 1);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(ReadBytes(drive_ + "/low/data.bin"), "precious old contents");
    EXPECT_EQ(ModificationTime(drive_ + "/low/data.bin").tv_sec, 1500000000);
    auto names = FolderNames(drive_ + "/low");
    // Sorting frees the comparison from the order in which the folder gives its names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data.bin", "new.txt"}));
    EXPECT_EQ(FolderNames(trash), trashBefore);
    // The untouched times still differ, 1600000000 above against 1500000000 below, so the upper
    // file stays the newer one.
    EXPECT_EQ(MarkOf(list1_, "data.bin"), cmNewer);
    EXPECT_EQ(MarkOf(list2_, "new.txt"), cmNoNamesake);
  }
}

TEST_F(RealPlatformOpsTest, AwkwardNamesReachDiffWholeAndNothingRunsThroughAShell) {
  // Temporary files go to a folder of the test's own, where anything left after a compare shows
  // up.
  posixtest::ScopedEnv tmpdir("TMPDIR", drive_ + "/tmp");
  // Each name holds something that a shell or an option parser would treat specially. Run by a
  // shell, the one with touch would create a file called pwned.
  const std::string names[] = {
      "with blanks.txt", "a&b.txt", "quote\"d'.txt", "$(touch pwned).txt", "-leading dash.txt",
      "semi;colon|pipe>.txt", "new\nline.txt",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    WriteBytes(drive_ + "/up/" + name, "alpha\nbeta\n");
    WriteBytes(drive_ + "/low/" + name, "alpha\ngamma\n");
    Refill();
    // The selection is in the lower list, yet the checks below expect the upper file first: the
    // order does not follow the selected pane.
    Select(list2_, name);

    const auto output = M_P_CompareClick(platform_, messages_, false, Panes());

    ASSERT_TRUE(output.has_value());
    EXPECT_TRUE(messages_.shown.empty());
    // The upper file is given first: its line is the removed one.
    EXPECT_NE(output->find("-beta\n"), std::string::npos) << *output;
    EXPECT_NE(output->find("+gamma\n"), std::string::npos) << *output;
    ASSERT_NE(output->find(drive_ + "/up/"), std::string::npos) << *output;
    EXPECT_LT(output->find(drive_ + "/up/"), output->find(drive_ + "/low/")) << *output;
    EXPECT_TRUE(FolderNames(drive_ + "/tmp").empty());
  }
  EXPECT_FALSE(Exists(drive_ + "/up/pwned"));
  EXPECT_FALSE(Exists(drive_ + "/low/pwned"));
  // A shell would have created the file in its working directory, so the test's own is checked
  // besides both pane folders.
  EXPECT_FALSE(Exists("pwned"));
}

TEST_F(RealPlatformOpsTest, IdenticalFilesSaySoAndAMissingDiffIsReportedWithItsCode) {
  posixtest::ScopedEnv tmpdir("TMPDIR", drive_ + "/tmp");
  WriteBytes(drive_ + "/up/same.txt", "one\n");
  WriteBytes(drive_ + "/low/same.txt", "one\n");
  Refill();
  Select(list1_, "same.txt");

  const auto output = M_P_CompareClick(platform_, messages_, true, Panes());
  ASSERT_TRUE(output.has_value());
  EXPECT_NE(output->find("are identical"), std::string::npos) << *output;

  {
    // PATH names only an empty folder for this block, so the search for diff ends in ENOENT, the
    // code expected in the message.
    posixtest::ScopedEnv path("PATH", drive_ + "/tmp");
    EXPECT_FALSE(M_P_CompareClick(platform_, messages_, true, Panes()).has_value());
  }
  // The messages of both compares are counted together, so exactly one also shows that the first
  // compare reported nothing. The assertion guards the index below.
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, "比較に失敗しました． code=" + std::to_string(ENOENT));
  EXPECT_TRUE(FolderNames(drive_ + "/tmp").empty());
}

}  // namespace
}  // namespace tandrel
