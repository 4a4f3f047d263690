// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/CopyCommand.h"

#include <functional>

#include "tests/ops/OpsFixture.h"
#include "tests/ops/StoppingCopyMaker.h"

namespace tandrel {
namespace {

using CopyCommandTest = OpsFixture;

// Labels a command in the SCOPED_TRACE output, so that a failure inside a loop tells which command
// was running. The switch has no default, which lets the compiler warn when a new enumerator is
// not handled; the final return covers values outside the enumeration.
const char* Name(CopyCommand c) {
  switch (c) {
    case CopyCommand::CopyTo: return "CopyTo";
    case CopyCommand::CopyFrom: return "CopyFrom";
    case CopyCommand::CopyTo2: return "CopyTo2";
    case CopyCommand::CopyFrom2: return "CopyFrom2";
  }
  return "?";
}

// The mark tells how the acting list's file compares with its namesake, and the direction decides
// which of the two is overwritten. With the upper file at kNoon and the lower at kNoon + 5 the
// mark is cmOlder: CopyTo would put the older file over the newer one and asks, while CopyFrom
// brings the newer file up and does not. With the times swapped the answers swap too, and equal
// times never ask.
TEST_F(CopyCommandTest, AsksExactlyWhenAnOlderFileWouldReplaceANewerOne) {
  struct Case {
    CopyCommand command;
    std::int64_t upperSeconds, lowerSeconds;  // the upper list acts
    int expectedMark;
    bool asks;
  } cases[] = {
      {CopyCommand::CopyTo, kNoon, kNoon + 5, cmOlder, true},
      {CopyCommand::CopyTo2, kNoon, kNoon + 5, cmOlder, true},
      {CopyCommand::CopyFrom, kNoon, kNoon + 5, cmOlder, false},
      {CopyCommand::CopyFrom2, kNoon, kNoon + 5, cmOlder, false},
      {CopyCommand::CopyTo, kNoon + 5, kNoon, cmNewer, false},
      {CopyCommand::CopyTo2, kNoon + 5, kNoon, cmNewer, false},
      {CopyCommand::CopyFrom, kNoon + 5, kNoon, cmNewer, true},
      {CopyCommand::CopyFrom2, kNoon + 5, kNoon, cmNewer, true},
      {CopyCommand::CopyTo, kNoon, kNoon, cmSame, false},
      {CopyCommand::CopyFrom, kNoon, kNoon, cmSame, false},
      {CopyCommand::CopyTo2, kNoon, kNoon, cmSame, false},
      {CopyCommand::CopyFrom2, kNoon, kNoon, cmSame, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(Name(c.command)) + " mark " + std::to_string(c.expectedMark));
    // Written anew each round, because a round that copies leaves both files with the same
    // contents and time.
    fake.AddFile("C:\\UP\\f.txt", 10, FakePlatform::Time(c.upperSeconds), faArchive, "upper");
    fake.AddFile("C:\\LOW\\f.txt", 20, FakePlatform::Time(c.lowerSeconds), faArchive, "lower");
    messages.shown.clear();
    // Used only by the rows that ask. In the other rows an unexpected question would be cancelled,
    // and the check for one copy would fail.
    messages.answers = {IDCANCEL};
    Refill();
    Select(list1, "f.txt");
    // Makes sure that the times really give the mark the row is about before the command runs.
    ASSERT_EQ(list1[static_cast<std::size_t>(list1.Selected())].ImageIndex, c.expectedMark);

    M_P_CopyProc(fake, messages, c.command, true, Panes());

    if (c.asks) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0], (FakeMessageBox::Shown{kOverwriteNewerQuestion, MB_OKCANCEL}));
      // Cancel: nothing copied, nothing trashed, nothing re-read; only the selection is gone.
      EXPECT_TRUE(fake.copies.empty());
      EXPECT_TRUE(fake.trashed.empty());
      EXPECT_EQ(fake.Find("C:\\UP\\f.txt")->contents, "upper");
      EXPECT_EQ(fake.Find("C:\\LOW\\f.txt")->contents, "lower");
    } else {
      EXPECT_TRUE(messages.shown.empty());
      ASSERT_EQ(fake.copies.size(), 1u);
    }
    // The acting list loses its selection after a cancel as well as after a copy.
    EXPECT_EQ(list1.Selected(), -1);
    // These records last across rounds, and the next row expects to find exactly one copy or none.
    fake.copies.clear();
    fake.trashed.clear();
  }
}

// The lower list acts and CopyFrom would bring the upper file of kNoon over the lower one of kNoon
// + 60, so the question comes.
TEST_F(CopyCommandTest, CancelLeavesTheListsAsTheyWere) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon));
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon + 60));
  Refill();
  Select(list2, "f.txt");  // lower file is newer
  // A selection in the list that does not act, to show below that the command leaves it in place.
  list1.SetSelected(0);
  // Taken after Refill, so that an equal count afterwards proves that no folder was searched
  // again.
  const auto searchesBefore = fake.SearchCount();
  messages.answers = {IDCANCEL};

  M_P_CopyProc(fake, messages, CopyCommand::CopyFrom, false, Panes());

  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(fake.SearchCount(), searchesBefore);
  EXPECT_EQ(list2.Selected(), -1);
  EXPECT_EQ(list1.Selected(), 0);
  EXPECT_EQ(Entry(list2, "f.txt")->ImageIndex, cmNewer);
}

// A name missing on the other side has nothing to overwrite, so no question comes. The copy takes
// over the source's time, which is why both entries are marked cmSame once the lists are read
// again, and its attributes, read-only included.
TEST_F(CopyCommandTest, AFileWithoutNamesakeIsCopiedAcrossAndBothAreMarkedSame) {
  fake.AddFile("C:\\UP\\new.txt", 7, FakePlatform::Time(kNoon), faArchive | faReadOnly, "data");
  Refill();
  Select(list1, "new.txt");
  ASSERT_EQ(Entry(list1, "new.txt")->ImageIndex, cmNoNamesake);

  M_P_CopyProc(fake, messages, CopyCommand::CopyTo, true, Panes());

  EXPECT_TRUE(messages.shown.empty());
  // The target path is the other folder joined with the acting entry's name.
  EXPECT_EQ(fake.copies, (std::vector<FakePlatform::CopyRecord>{{"C:\\UP\\new.txt", "C:\\LOW\\new.txt"}}));
  ASSERT_NE(Entry(list2, "new.txt"), nullptr);
  EXPECT_EQ(Entry(list1, "new.txt")->ImageIndex, cmSame);
  EXPECT_EQ(Entry(list2, "new.txt")->ImageIndex, cmSame);
  const auto* copy = fake.Find("C:\\LOW\\new.txt");
  EXPECT_EQ(copy->time, FakePlatform::Time(kNoon));
  EXPECT_EQ(copy->attr, faArchive | faReadOnly);
}

TEST_F(CopyCommandTest, TheLowerListActsWithItsOwnFolderAsTheNearOne) {
  fake.AddFile("C:\\UP\\a.txt", 1, FakePlatform::Time(kNoon), faArchive, "old");
  fake.AddFile("C:\\LOW\\a.txt", 1, FakePlatform::Time(kNoon + 9), faArchive, "new");
  Refill();
  // The upper list has a selection too; the command must go by the lower one.
  list1.SetSelected(0);
  Select(list2, "a.txt");

  M_P_CopyProc(fake, messages, CopyCommand::CopyTo, false, Panes());

  EXPECT_EQ(fake.copies, (std::vector<FakePlatform::CopyRecord>{{"C:\\LOW\\a.txt", "C:\\UP\\a.txt"}}));
  EXPECT_EQ(fake.Find("C:\\UP\\a.txt")->contents, "new");
  EXPECT_EQ(list2.Selected(), -1);
}

// The commands ending in 2 send the replaced file to the trash, and they do so only on a fixed
// drive. For each other drive type they must stop before touching a file or reading a folder
// again.
TEST_F(CopyCommandTest, TrashCommandsRefuseTargetsOffFixedDrives) {
  const unsigned types[] = {DRIVE_REMOVABLE, DRIVE_REMOTE, DRIVE_CDROM, DRIVE_RAMDISK, DRIVE_UNKNOWN};
  for (unsigned type : types) {
    SCOPED_TRACE(type);
    fake.AddDrive('E', type);
    fake.AddFile("E:\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "far");
    // The near file is newer, so the overwrite question has no cause to appear and the refusal is
    // the one message expected.
    fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon + 1), faArchive, "near");
    folder2 = "E:\\";
    Refill();
    Select(list1, "f.txt");
    messages.shown.clear();
    const auto searchesBefore = fake.SearchCount();

    M_P_CopyProc(fake, messages, CopyCommand::CopyTo2, true, Panes());

    EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{{kNotFixedDriveMessage, MB_OK}}));
    EXPECT_TRUE(fake.trashed.empty());
    EXPECT_TRUE(fake.copies.empty());
    // An equal count shows that the refusal returns without refilling the lists.
    EXPECT_EQ(fake.SearchCount(), searchesBefore);
    EXPECT_EQ(fake.Find("E:\\f.txt")->contents, "far");
  }
}

// The near file is one second newer, so the command goes ahead without a question. The old
// contents must be found in the trash and the new ones under the same name.
TEST_F(CopyCommandTest, TrashCommandMovesTheReplacedFileAwayFirst) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon + 1), faArchive, "near");
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "far");
  Refill();
  Select(list1, "f.txt");

  M_P_CopyProc(fake, messages, CopyCommand::CopyTo2, true, Panes());

  EXPECT_EQ(fake.trashed, std::vector<std::string>{"C:\\LOW\\f.txt"});
  ASSERT_EQ(fake.trash.size(), 1u);
  EXPECT_EQ(fake.trash[0]->contents, "far");
  EXPECT_EQ(fake.Find("C:\\LOW\\f.txt")->contents, "near");
}

TEST_F(CopyCommandTest, AVanishedFarFileCannotGoToTheTrashAndNothingIsCopied) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon + 1), faArchive, "near");
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "far");
  Refill();
  Select(list1, "f.txt");
  // The lists are not refilled after this, so the marks still promise a namesake that the disk no
  // longer has.
  fake.Remove("C:\\LOW\\f.txt");  // another program deleted it after the marking

  M_P_CopyProc(fake, messages, CopyCommand::CopyTo2, true, Panes());

  // CopyTo2 has promised to keep the old file in the trash; when that step fails it gives up
  // rather than going on without it. Plain CopyTo treats a removed target differently: it simply
  // copies, as a later test shows.
  EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{{kTrashFailedMessage, MB_OK}}));
  // The copy made ahead was thrown away, not put in place.
  EXPECT_FALSE(fake.Exists("C:\\LOW\\f.txt"));
}

TEST_F(CopyCommandTest, AFailedCopyIsReportedAndBothListsAreStillRefilled) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon + 1), faArchive, "near");
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon), faArchive | faReadOnly, "far");
  Refill();
  Select(list1, "f.txt");
  // Added after Refill, so list2 can show it only if the folder is read again after the failure.
  fake.AddFile("C:\\LOW\\other.txt", 1, FakePlatform::Time(kNoon));  // appears on re-read

  M_P_CopyProc(fake, messages, CopyCommand::CopyTo, true, Panes());

  // The source is newer, so no question comes first; it is the target's read-only attribute that
  // stops the copy.
  EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{{kReadOnlyTargetMessage, MB_OK}}));
  EXPECT_EQ(fake.Find("C:\\LOW\\f.txt")->contents, "far");
  EXPECT_NE(Entry(list2, "other.txt"), nullptr);
  EXPECT_EQ(Entry(list2, "other.txt")->ImageIndex, cmNoNamesake);
}

// The new copy is prepared before the old file is moved to the trash. A failure while preparing
// therefore leaves the old file in its place and the trash empty.
TEST_F(CopyCommandTest, ACopyThatCannotBeMadeSendsNothingToTheTrash) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon + 1), faArchive, "near");
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "far");
  Refill();
  Select(list1, "f.txt");
  fake.failCopy = true;

  M_P_CopyProc(fake, messages, CopyCommand::CopyTo2, true, Panes());

  EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{{kCopyFailedMessage, MB_OK}}));
  EXPECT_TRUE(fake.trash.empty());
  EXPECT_EQ(fake.Find("C:\\LOW\\f.txt")->contents, "far");
  // The far file is unchanged and still one second older, so the mark is the same as before the
  // command.
  EXPECT_EQ(Entry(list1, "f.txt")->ImageIndex, cmNewer);  // both lists were read again
}

TEST_F(CopyCommandTest, AFileTrashedBeforeACopyThatCannotTakeItsPlaceStaysInTheTrash) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon + 1), faArchive, "near");
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "far");
  Refill();
  Select(list1, "f.txt");
  // Lets the copy be prepared and fails only the last step, putting it in place. By then the old
  // file has already gone to the trash.
  fake.failCommit = true;

  M_P_CopyProc(fake, messages, CopyCommand::CopyTo2, true, Panes());

  EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{{kCopyFailedMessage, MB_OK}}));
  ASSERT_EQ(fake.trash.size(), 1u);
  EXPECT_EQ(fake.trash[0]->contents, "far");
  // The far folder now has no f.txt at all: the old file is not brought back, and the near one
  // ends up without a namesake.
  EXPECT_EQ(Entry(list2, "f.txt"), nullptr);
  EXPECT_EQ(Entry(list1, "f.txt")->ImageIndex, cmNoNamesake);
}

// A copy stopped by the user is no failure: nothing is said, nothing goes to the trash, the old
// file stays, and both lists are read again as after any copy.
TEST_F(CopyCommandTest, AStoppedCopyIsNoFailureAndBothListsAreRefilled) {
  // The two times are equal, so none of the four commands asks, whichever way it copies.
  for (const CopyCommand command : {CopyCommand::CopyTo, CopyCommand::CopyFrom,
                                    CopyCommand::CopyTo2, CopyCommand::CopyFrom2}) {
    SCOPED_TRACE(Name(command));
    // Three pieces long, so an outward copy still has work left when the maker stops it at the
    // first report.
    fake.AddFile("C:\\UP\\f.txt", 3 * FakePlatform::kCopyPiece, FakePlatform::Time(kNoon),
                 faArchive, "upper");
    fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "lower");
    Refill();
    Select(list1, "f.txt");
    fake.AddFile("C:\\LOW\\other.txt", 1, FakePlatform::Time(kNoon));  // appears on re-read
    messages.shown.clear();
    // A new maker for each command, since its count of reports is checked below.
    opstest::StoppingCopyMaker maker(1);

    M_P_CopyProc(fake, messages, maker, command, true, Panes());

    EXPECT_EQ(maker.reports, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(fake.trashed.empty());
    EXPECT_EQ(fake.Find("C:\\UP\\f.txt")->contents, "upper");
    EXPECT_EQ(fake.Find("C:\\LOW\\f.txt")->contents, "lower");
    ASSERT_NE(Entry(list2, "other.txt"), nullptr);
    // Both old files are still there with equal times, so reading them again gives cmSame.
    EXPECT_EQ(Entry(list1, "f.txt")->ImageIndex, cmSame);
    EXPECT_EQ(list1.Selected(), -1);
    // Taken away so that the next round can again use its appearance in list2 as proof of a new
    // reading.
    fake.Remove("C:\\LOW\\other.txt");
  }
}

// The lists pair Report.txt with report.txt, and a copy must write to the name the other side
// already has. The fake tells case apart in paths, so using the source's spelling would leave a
// second file beside the first, which the Exists checks would catch.
TEST_F(CopyCommandTest, ACommandActsOnTheNamesakeWhoseNameDiffersInCase) {
  for (const CopyCommand command : {CopyCommand::CopyTo, CopyCommand::CopyTo2}) {
    SCOPED_TRACE(Name(command));
    fake.Remove("C:\\LOW\\report.txt");
    fake.AddFile("C:\\UP\\Report.txt", 1, FakePlatform::Time(kNoon + 1), faArchive, "upper");
    fake.AddFile("C:\\LOW\\report.txt", 1, FakePlatform::Time(kNoon), faArchive, "lower");
    Refill();
    Select(list1, "Report.txt");

    M_P_CopyProc(fake, messages, command, true, Panes());

    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(fake.Find("C:\\LOW\\report.txt")->contents, "upper");
    EXPECT_FALSE(fake.Exists("C:\\LOW\\Report.txt"));
    EXPECT_EQ(Entry(list2, "report.txt")->ImageIndex, cmSame);
  }
  // Inward: the lower file replaces the upper one under the upper one's name.
  fake.AddFile("C:\\LOW\\report.txt", 1, FakePlatform::Time(kNoon + 5), faArchive, "newest");
  Refill();
  Select(list1, "Report.txt");
  M_P_CopyProc(fake, messages, CopyCommand::CopyFrom2, true, Panes());
  // The last record is the one that counts, because the CopyTo2 round above has already put a
  // lower file in the trash.
  EXPECT_EQ(fake.trashed.back(), "C:\\UP\\Report.txt");
  EXPECT_EQ(fake.Find("C:\\UP\\Report.txt")->contents, "newest");
  EXPECT_FALSE(fake.Exists("C:\\UP\\report.txt"));
}

// The marks date from the last refill, so the question depends on the target as it is on the disk
// when the command runs. Each row starts with equal files marked cmSame, then changes the target
// behind the lists' back. Unreadable details count as a reason to ask; a missing target does not.
TEST_F(CopyCommandTest, AsksWhenTheTargetIsNewerNowWhateverTheMarkSays) {
  struct Case {
    const char* title;
    std::function<void()> afterMarking;
    bool asks;
  } cases[] = {
      {"the target was changed after the listing",
       [&] { fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon + 60), faArchive, "changed"); },
       true},
      {"the target's details cannot be read",
       [&] { fake.Find("C:\\LOW\\f.txt")->detailsUnknown = true; }, true},
      {"the target was removed", [&] { fake.Remove("C:\\LOW\\f.txt"); }, false},
      {"the target changed within the same second", [&] {
         // Half a second newer than the source, but within the same whole second, which is not
         // enough to ask.
         fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon, 500000000), faArchive, "x");
       }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "upper");
    fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "lower");
    Refill();
    Select(list1, "f.txt");
    ASSERT_EQ(Entry(list1, "f.txt")->ImageIndex, cmSame);
    // Has to come after Refill: before it, the change would already show in the mark and the row
    // would prove nothing.
    c.afterMarking();
    messages.shown.clear();
    // Cancel also exposes a question that should not come: the target would keep its contents and
    // the check for "upper" would fail.
    messages.answers = {IDCANCEL};

    M_P_CopyProc(fake, messages, CopyCommand::CopyTo, true, Panes());

    if (c.asks) {
      EXPECT_EQ(messages.shown,
                (std::vector<FakeMessageBox::Shown>{{kOverwriteNewerQuestion, MB_OKCANCEL}}));
      // Compared with the source's contents because what the target holds differs by row:
      // "changed" in one, "lower" in the other.
      EXPECT_NE(fake.Find("C:\\LOW\\f.txt")->contents, "upper");
    } else {
      EXPECT_TRUE(messages.shown.empty());
      EXPECT_EQ(fake.Find("C:\\LOW\\f.txt")->contents, "upper");
    }
  }
}

// Overwriting a read-only file is refused, but moving it to the trash is allowed, so CopyTo fails
// and CopyTo2 succeeds on the same pair of files.
TEST_F(CopyCommandTest, AReadOnlyTargetIsNotReplacedButMayGoToTheTrash) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon + 1), faArchive, "near");
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon), faArchive | faReadOnly, "far");
  Refill();
  Select(list1, "f.txt");
  M_P_CopyProc(fake, messages, CopyCommand::CopyTo, true, Panes());
  EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{{kReadOnlyTargetMessage, MB_OK}}));
  EXPECT_EQ(fake.Find("C:\\LOW\\f.txt")->contents, "far");

  messages.shown.clear();
  // The failed copy cleared the selection, so the name must be selected again.
  Select(list1, "f.txt");
  M_P_CopyProc(fake, messages, CopyCommand::CopyTo2, true, Panes());
  EXPECT_TRUE(messages.shown.empty());
  ASSERT_EQ(fake.trash.size(), 1u);
  EXPECT_EQ(fake.trash[0]->contents, "far");
  EXPECT_EQ(fake.Find("C:\\LOW\\f.txt")->contents, "near");
}

TEST_F(CopyCommandTest, AnEmptyCurrentFolderTouchesNothing) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon));
  // Emptied before Refill, so the lower pane has no folder when the command looks for its target.
  folder2.clear();
  Refill();
  Select(list1, "f.txt");

  M_P_CopyProc(fake, messages, CopyCommand::CopyTo, true, Panes());

  EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{{kNoFolderMessage, MB_OK}}));
  EXPECT_TRUE(fake.copies.empty());
  // The selection survives here, unlike after a cancelled or failed copy: the command returns
  // before it gets to clearing it.
  EXPECT_EQ(list1.Selected(), 0);
}

}  // namespace
}  // namespace tandrel
