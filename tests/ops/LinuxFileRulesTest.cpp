// SPDX-License-Identifier: GPL-3.0-or-later
// The copy and compare commands where a Linux file system keeps other rules than the names,
// attributes and links the commands were first made for: on real folders, the real trash and
// the real diff.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "tests/ops/RealOpsFixture.h"

namespace tandrel {
namespace {

using opstest::RealPlatformOpsTest;
using opstest::SetTimes;
using opstest::TestHome;
using posixtest::Exists;
using posixtest::FolderNames;
using posixtest::ReadBytes;
using posixtest::WriteBytes;

using Names = std::vector<std::string>;

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The trashed files' contents, whatever names the trash gave them.
std::vector<std::string> TrashedContents() {
  std::vector<std::string> contents;
  const std::string files = TestHome() + "/data/Trash/files";
  for (const auto& name : FolderNames(files)) contents.push_back(ReadBytes(files + "/" + name).value_or("?"));
  return contents;
}

bool InTrash(const std::string& contents) {
  const auto all = TrashedContents();
  return std::find(all.begin(), all.end(), contents) != all.end();
}

class LinuxFileRulesTest : public RealPlatformOpsTest {
 protected:
  std::string Up(const std::string& name) const { return drive_ + "/up/" + name; }
  std::string Low(const std::string& name) const { return drive_ + "/low/" + name; }
  std::vector<FakeMessageBox::Shown> Shown(const char* text, unsigned type = MB_OK) const {
    return {{text, type}};
  }
};

TEST_F(LinuxFileRulesTest, CommandsActOnTheNamesakeWhoseNameDiffersInCase) {
  // Outward: the upper Report.txt replaces the lower report.txt, which keeps its name.
  WriteBytes(Up("Report.txt"), "upper");
  WriteBytes(Low("report.txt"), "lower");
  SetTimes(Up("Report.txt"), 1700000100, 0);
  SetTimes(Low("report.txt"), 1700000000, 0);
  Refill();
  Select(list1_, "Report.txt");
  M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo, true, Panes());
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(FolderNames(drive_ + "/low"), Names{"report.txt"});
  EXPECT_EQ(ReadBytes(Low("report.txt")), "upper");
  EXPECT_EQ(MarkOf(list2_, "report.txt"), cmSame);

  // Inward after the trash: the upper file goes to the trash, the lower one takes its place.
  WriteBytes(Low("report.txt"), "newest lower");
  SetTimes(Low("report.txt"), 1700000200, 0);
  Refill();
  Select(list1_, "Report.txt");
  M_P_CopyProc(platform_, messages_, CopyCommand::CopyFrom2, true, Panes());
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(FolderNames(drive_ + "/up"), Names{"Report.txt"});
  EXPECT_EQ(ReadBytes(Up("Report.txt")), "newest lower");
  EXPECT_TRUE(InTrash("upper"));

  // The comparison reaches both files.
  posixtest::ScopedEnv tmpdir("TMPDIR", drive_ + "/tmp");
  WriteBytes(Low("report.txt"), "other\n");
  Refill();
  Select(list2_, "report.txt");
  const auto output = M_P_CompareClick(platform_, messages_, false, Panes());
  ASSERT_TRUE(output.has_value());
  EXPECT_NE(output->find("+other"), std::string::npos) << *output;
  EXPECT_EQ(output->find("No such file"), std::string::npos) << *output;
}

TEST_F(LinuxFileRulesTest, TheQuestionComesFromTheFilesAsTheyAreNow) {
  WriteBytes(Up("a.txt"), "upper");
  WriteBytes(Low("a.txt"), "lower");
  SetTimes(Up("a.txt"), 1700000000, 0);
  SetTimes(Low("a.txt"), 1700000000, 0);
  Refill();
  ASSERT_EQ(MarkOf(list1_, "a.txt"), cmSame);
  // Another program writes the lower file after the listing.
  WriteBytes(Low("a.txt"), "changed since");
  SetTimes(Low("a.txt"), 1700000500, 0);

  Select(list1_, "a.txt");
  messages_.answers = {IDCANCEL};
  M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo, true, Panes());
  EXPECT_EQ(messages_.shown, Shown(kOverwriteNewerQuestion, MB_OKCANCEL));
  EXPECT_EQ(ReadBytes(Low("a.txt")), "changed since");

  messages_.shown.clear();
  Select(list1_, "a.txt");
  M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo, true, Panes());  // answered OK
  EXPECT_EQ(messages_.shown, Shown(kOverwriteNewerQuestion, MB_OKCANCEL));
  EXPECT_EQ(ReadBytes(Low("a.txt")), "upper");
}

TEST_F(LinuxFileRulesTest, AReadOnlyTargetIsNotReplacedEvenWhereTheFolderAllowsIt) {
  // Whoever runs the test, root too: the attribute decides, not the access check.
  WriteBytes(Up("ro.txt"), "new");
  WriteBytes(Low("ro.txt"), "kept", 0444);
  SetTimes(Up("ro.txt"), 1700000100, 0);
  SetTimes(Low("ro.txt"), 1700000000, 0);
  Refill();
  Select(list1_, "ro.txt");
  M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo, true, Panes());
  EXPECT_EQ(messages_.shown, Shown(kReadOnlyTargetMessage.c_str()));
  EXPECT_EQ(ReadBytes(Low("ro.txt")), "kept");
  EXPECT_EQ(FolderNames(drive_ + "/low"), Names{"ro.txt"});
  EXPECT_EQ(MarkOf(list2_, "ro.txt"), cmOlder);  // both lists were read again

  // The trash commands replace nothing: the read-only file goes to the trash like any other.
  messages_.shown.clear();
  Select(list1_, "ro.txt");
  M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo2, true, Panes());
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(ReadBytes(Low("ro.txt")), "new");
  EXPECT_TRUE(InTrash("kept"));
}

TEST_F(LinuxFileRulesTest, ATargetThatIsALinkStaysALinkAndTheFileItNamesIsReplaced) {
  ::mkdir((drive_ + "/elsewhere").c_str(), 0755);
  WriteBytes(drive_ + "/elsewhere/real.txt", "old real");
  ASSERT_EQ(::symlink("../elsewhere/real.txt", Low("link.txt").c_str()), 0);
  WriteBytes(Up("link.txt"), "new contents");
  SetTimes(Up("link.txt"), 1700000100, 0);
  SetTimes(drive_ + "/elsewhere/real.txt", 1700000000, 0);
  for (const CopyCommand command : {CopyCommand::CopyTo, CopyCommand::CopyTo2}) {
    SCOPED_TRACE(command == CopyCommand::CopyTo ? "CopyTo" : "CopyTo2");
    WriteBytes(drive_ + "/elsewhere/real.txt", "old real");
    SetTimes(drive_ + "/elsewhere/real.txt", 1700000000, 0);
    Refill();
    Select(list1_, "link.txt");
    M_P_CopyProc(platform_, messages_, command, true, Panes());
    EXPECT_TRUE(messages_.shown.empty());
    struct stat st {};
    ASSERT_EQ(::lstat(Low("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(drive_ + "/elsewhere/real.txt"), "new contents");
    EXPECT_EQ(FolderNames(drive_ + "/elsewhere"), Names{"real.txt"});
    EXPECT_EQ(MarkOf(list2_, "link.txt"), cmSame);
  }
  EXPECT_TRUE(InTrash("old real"));  // the trash command sent the file the link names
}

TEST_F(LinuxFileRulesTest, TheReplacedFileKeepsItsOwnerAndHardLinksAreNotWrittenThrough) {
  WriteBytes(Up("h.txt"), "new");
  WriteBytes(Low("h.txt"), "old");
  ASSERT_EQ(::link(Low("h.txt").c_str(), (drive_ + "/other-name.txt").c_str()), 0);
  const uid_t owner = posixtest::RunningAsRoot() ? posixtest::kUnprivilegedId : ::geteuid();
  const gid_t group = posixtest::RunningAsRoot() ? posixtest::kUnprivilegedId : ::getegid();
  ASSERT_EQ(::chown(Low("h.txt").c_str(), owner, group), 0);
  SetTimes(Up("h.txt"), 1700000100, 0);
  SetTimes(Low("h.txt"), 1700000000, 0);
  Refill();
  Select(list1_, "h.txt");

  M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo, true, Panes());

  EXPECT_TRUE(messages_.shown.empty());
  struct stat st {};
  ASSERT_EQ(::stat(Low("h.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(ReadBytes(Low("h.txt")), "new");
  // The copy takes the name's place in one step; the other name of the old file keeps it.
  EXPECT_EQ(ReadBytes(drive_ + "/other-name.txt"), "old");
}

TEST_F(LinuxFileRulesTest, TheTrashCommandsMakeTheCopyBeforeAnythingGoesToTheTrash) {
  struct Case {
    const char* title;
    std::function<void()> arrange;
    std::function<void()> undo;
  } cases[] = {
      {"the source is unreadable", [&] { ::chmod(Up("f.txt").c_str(), 0); },
       [&] { ::chmod(Up("f.txt").c_str(), 0644); }},
      {"the source is gone", [&] { ::rename(Up("f.txt").c_str(), Up("moved").c_str()); },
       [&] { ::rename(Up("moved").c_str(), Up("f.txt").c_str()); }},
      {"the source is a named pipe",
       [&] {
         ::rename(Up("f.txt").c_str(), Up("moved").c_str());
         ::mkfifo(Up("f.txt").c_str(), 0644);
       },
       [&] {
         ::unlink(Up("f.txt").c_str());
         ::rename(Up("moved").c_str(), Up("f.txt").c_str());
       }},
  };
  const std::size_t trashedBefore = TrashedContents().size();
  WriteBytes(Up("f.txt"), std::string(256 * 1024, 'n'));
  WriteBytes(Low("f.txt"), "the old file");
  SetTimes(Up("f.txt"), 1700000100, 0);
  SetTimes(Low("f.txt"), 1700000000, 0);
  Refill();
  posixtest::GiveToUnprivilegedUser(drive_);
  ::chmod(TestHome().c_str(), 0711);  // the unprivileged user may pass through to the drive
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    c.arrange();
    // Unprivileged, so that a permission stops the read as it would for any user.
    EXPECT_EQ(posixtest::RunUnprivileged([&]() -> std::string {
                Select(list1_, "f.txt");
                M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo2, true, Panes());
                std::string failures;
                if (messages_.shown != Shown(kCopyFailedMessage)) failures += "wrong message; ";
                if (ReadBytes(Low("f.txt")) != "the old file") failures += "old file gone; ";
                if (FolderNames(drive_ + "/low") != Names{"f.txt"}) failures += "leftovers; ";
                return failures;
              }),
              "");
    c.undo();
  }
  // A disk too full for the copy, as root: nothing goes to the trash either.
  Select(list1_, "f.txt");
  {
    posixtest::ScopedFileSizeLimit limit(64 * 1024);
    M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo2, true, Panes());
  }
  EXPECT_EQ(messages_.shown, Shown(kCopyFailedMessage));
  EXPECT_EQ(ReadBytes(Low("f.txt")), "the old file");
  EXPECT_EQ(FolderNames(drive_ + "/low"), Names{"f.txt"});
  EXPECT_FALSE(InTrash("the old file"));

  // Both panes on one folder: the file would replace itself; it stays, out of the trash.
  messages_.shown.clear();
  folder2_ = folder1_;
  Refill();
  Select(list1_, "f.txt");
  M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo2, true, Panes());
  EXPECT_EQ(messages_.shown, Shown(kCopyFailedMessage));
  EXPECT_EQ(ReadBytes(Up("f.txt")), std::string(256 * 1024, 'n'));
  EXPECT_EQ(Sorted(FolderNames(drive_ + "/up")), Names{"f.txt"});
  EXPECT_EQ(TrashedContents().size(), trashedBefore);
}

TEST_F(LinuxFileRulesTest, TheCompareCommandRefusesWhatIsNoPlainFileAndAnOutputCutShort) {
  posixtest::ScopedEnv tmpdir("TMPDIR", drive_ + "/tmp");
  WriteBytes(Up("pipe"), "a\n");
  ASSERT_EQ(::mkfifo(Low("pipe").c_str(), 0644), 0);
  Refill();
  Select(list1_, "pipe");
  EXPECT_FALSE(M_P_CompareClick(platform_, messages_, true, Panes()).has_value());
  EXPECT_EQ(messages_.shown, Shown(kCompareFailedMessage));
  EXPECT_TRUE(FolderNames(drive_ + "/tmp").empty());

  // Two large files that differ on every line, and room for only part of the output.
  std::string upper, lower;
  for (int i = 0; i < 20000; ++i) {
    upper += "upper line " + std::to_string(i) + "\n";
    lower += "lower line " + std::to_string(i) + "\n";
  }
  WriteBytes(Up("big.txt"), upper);
  WriteBytes(Low("big.txt"), lower);
  Refill();
  Select(list1_, "big.txt");
  messages_.shown.clear();
  {
    posixtest::ScopedFileSizeLimit limit(64 * 1024);
    EXPECT_FALSE(M_P_CompareClick(platform_, messages_, true, Panes()).has_value());
  }
  EXPECT_EQ(messages_.shown, Shown(kCompareFailedMessage));
  EXPECT_TRUE(FolderNames(drive_ + "/tmp").empty());

  // With room, the whole output is shown.
  messages_.shown.clear();
  const auto whole = M_P_CompareClick(platform_, messages_, true, Panes());
  ASSERT_TRUE(whole.has_value());
  EXPECT_NE(whole->find("+lower line 19999\n"), std::string::npos);
}

}  // namespace
}  // namespace tandrel

namespace tandrel::opstest {
namespace {

TEST_F(LinuxFileRulesTest, AUserReplacesNoFileTheyMayNotWrite) {
  if (!posixtest::RunningAsRoot())
    GTEST_SKIP() << "a file of another user can only be made with administrator rights (CI has them)";
  // In a folder of the user's own, a file of root's with mode 0644: the user may rename over
  // it, but may not write it, so the copy leaves it alone. A file of the user's own is replaced.
  // The user who counts is the effective one, also where the real one is root (a program
  // started set-user-id).
  const struct Way {
    const char* title;
    posixtest::DroppedIds dropped;
  } ways[] = {
      {"an ordinary user", posixtest::DroppedIds::All},
      {"only the effective user is not root", posixtest::DroppedIds::EffectiveOnly},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.title);
    WriteBytes(Up("root.txt"), "new");
    WriteBytes(Up("own.txt"), "new");
    WriteBytes(Low("root.txt"), "root's");
    WriteBytes(Low("own.txt"), "user's");
    for (const char* name : {"root.txt", "own.txt"}) {
      SetTimes(Up(name), 1700000100, 0);
      SetTimes(Low(name), 1700000000, 0);
    }
    Refill();
    posixtest::GiveToUnprivilegedUser(drive_);
    ASSERT_EQ(::chown(Low("root.txt").c_str(), 0, 0), 0);
    ::chmod(TestHome().c_str(), 0711);  // the unprivileged user may pass through to the drive
    EXPECT_EQ(posixtest::RunUnprivileged(
                  [&]() -> std::string {
                    std::string failures;
                    Select(list1_, "root.txt");
                    M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo, true, Panes());
                    if (messages_.shown != Shown(kReadOnlyTargetMessage.c_str()))
                      failures += "message; ";
                    messages_.shown.clear();
                    Select(list1_, "own.txt");
                    M_P_CopyProc(platform_, messages_, CopyCommand::CopyTo, true, Panes());
                    if (!messages_.shown.empty()) failures += "own file refused; ";
                    if (ReadBytes(Low("own.txt")) != "new") failures += "own file not replaced; ";
                    return failures;
                  },
                  way.dropped),
              "");
    EXPECT_EQ(ReadBytes(Low("root.txt")), "root's");
    struct stat st {};
    ASSERT_EQ(::stat(Low("root.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(Sorted(FolderNames(drive_ + "/low")), (Names{"own.txt", "root.txt"}));
  }
}

}  // namespace
}  // namespace tandrel::opstest
