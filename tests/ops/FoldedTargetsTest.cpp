// SPDX-License-Identifier: GPL-3.0-or-later
// The copy commands where the file system of a folder folds the case of names: the target name
// reaches the file of another spelling, and that file is the one the checks, the trash step and
// the copy act on; a file that no list showed as the target is never replaced.
#include <gtest/gtest.h>

#include "tests/ops/OpsFixture.h"

namespace tandrel {
namespace {

using Shown = std::vector<FakeMessageBox::Shown>;

const std::string kAUml = "\xC3\x84.txt";  // Ä.txt
const std::string kaUml = "\xC3\xA4.txt";  // ä.txt

class FoldedTargetsTest : public OpsFixture {
 protected:
  // The lower folder is a stick that folds case; the upper one tells case apart.
  FoldedTargetsTest() { fake.SetFoldsCase("C:\\LOW"); }

  Shown Run(CopyCommand command, bool upperActs, const std::string& name) {
    Select(upperActs ? list1 : list2, name);
    M_P_CopyProc(fake, messages, command, upperActs, Panes());
    return messages.shown;
  }
};

TEST_F(FoldedTargetsTest, EachCommandActsOnTheFileOfTheOtherSpelling) {
  const struct {
    const char* title;
    CopyCommand command;
    bool upperActs;
    const char* trashed;  // nullptr: nothing goes to the trash
    const char* upperAfter;
    const char* lowerAfter;
  } cases[] = {
      {"copy to the stick", CopyCommand::CopyTo, true, nullptr, "home", "home"},
      {"trash, then copy to the stick", CopyCommand::CopyTo2, true, "stick", "home", "home"},
      {"fetch from home", CopyCommand::CopyFrom, false, nullptr, "home", "home"},
      {"trash, then fetch from home", CopyCommand::CopyFrom2, false, "stick", "home", "home"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    fake.Remove("C:\\UP\\" + kAUml);
    fake.Remove("C:\\LOW\\" + kaUml);
    fake.trash.clear();
    fake.trashed.clear();
    messages.shown.clear();
    fake.AddFile("C:\\UP\\" + kAUml, 0, FakePlatform::Time(kNoon + 10), faArchive, "home");
    fake.AddFile("C:\\LOW\\" + kaUml, 0, FakePlatform::Time(kNoon), faArchive, "stick");
    Refill();
    ASSERT_EQ(Entry(list1, kAUml)->ImageIndex, cmNewer);
    ASSERT_EQ(Entry(list2, kaUml)->ImageIndex, cmOlder);

    EXPECT_EQ(Run(c.command, c.upperActs, c.upperActs ? kAUml : kaUml), Shown{});

    if (c.trashed) {
      EXPECT_EQ(fake.trashed, std::vector<std::string>{"C:\\LOW\\" + kaUml});
      ASSERT_EQ(fake.trash.size(), 1u);
      EXPECT_EQ(fake.trash[0]->contents, c.trashed);
    } else {
      EXPECT_TRUE(fake.trash.empty());
    }
    // The stick keeps its own spelling; both are marked the same.
    EXPECT_EQ(fake.Find("C:\\UP\\" + kAUml)->contents, c.upperAfter);
    ASSERT_NE(fake.Find("C:\\LOW\\" + kaUml), nullptr);
    EXPECT_EQ(fake.Find("C:\\LOW\\" + kaUml)->name, kaUml);
    EXPECT_EQ(fake.Find("C:\\LOW\\" + kaUml)->contents, c.lowerAfter);
    EXPECT_EQ(Entry(list1, kAUml)->ImageIndex, cmSame);
    EXPECT_EQ(Entry(list2, kaUml)->ImageIndex, cmSame);
  }
}

TEST_F(FoldedTargetsTest, TheOtherWayTheCaseSensitiveFolderKeepsItsSpellingAndTrash) {
  fake.AddFile("C:\\UP\\" + kAUml, 0, FakePlatform::Time(kNoon), faArchive, "home");
  fake.AddFile("C:\\LOW\\" + kaUml, 0, FakePlatform::Time(kNoon + 10), faArchive, "stick");
  Refill();
  EXPECT_EQ(Run(CopyCommand::CopyTo2, false, kaUml), Shown{});
  EXPECT_EQ(fake.trashed, std::vector<std::string>{"C:\\UP\\" + kAUml});
  EXPECT_EQ(fake.Find("C:\\UP\\" + kAUml)->contents, "stick");
  EXPECT_FALSE(fake.Exists("C:\\UP\\" + kaUml));
}

TEST_F(FoldedTargetsTest, AFileTheListsDidNotShowAsTheTargetIsNeverReplaced) {
  // Above both spellings; the stick's file is the namesake of ä.txt, so Ä.txt has none.
  fake.AddFile("C:\\UP\\" + kAUml, 0, FakePlatform::Time(kNoon + 10), faArchive, "upper");
  fake.AddFile("C:\\UP\\" + kaUml, 0, FakePlatform::Time(kNoon), faArchive, "lower case");
  fake.AddFile("C:\\LOW\\" + kaUml, 0, FakePlatform::Time(kNoon), faArchive, "stick");
  // A file that came to the stick after the lists were read, in another spelling.
  fake.AddFile("C:\\UP\\\xC3\x96.txt", 0, FakePlatform::Time(kNoon), faArchive, "new");  // Ö.txt
  Refill();
  ASSERT_EQ(Entry(list1, kAUml)->ImageIndex, cmNoNamesake);
  ASSERT_EQ(Entry(list1, kaUml)->ImageIndex, cmSame);
  fake.AddFile("C:\\LOW\\\xC3\xB6.txt", 0, FakePlatform::Time(kNoon + 10), faArchive, "unseen");

  for (const CopyCommand command : {CopyCommand::CopyTo, CopyCommand::CopyTo2}) {
    messages.shown.clear();
    EXPECT_EQ(Run(command, true, kAUml), (Shown{{UnshownTargetMessage(kaUml), MB_OK}}));
    messages.shown.clear();
    EXPECT_EQ(Run(command, true, "\xC3\x96.txt"),
              (Shown{{UnshownTargetMessage("\xC3\xB6.txt"), MB_OK}}));
  }
  EXPECT_TRUE(fake.copies.empty());
  EXPECT_TRUE(fake.trash.empty());
  EXPECT_EQ(fake.Find("C:\\LOW\\" + kaUml)->contents, "stick");
  EXPECT_EQ(fake.Find("C:\\LOW\\\xC3\xB6.txt")->contents, "unseen");
}

TEST_F(FoldedTargetsTest, TheQuestionIsDecidedFromTheFileThatIsThere) {
  fake.AddFile("C:\\UP\\" + kAUml, 0, FakePlatform::Time(kNoon + 10), faArchive, "home");
  fake.AddFile("C:\\LOW\\" + kaUml, 0, FakePlatform::Time(kNoon), faArchive, "stick");
  Refill();
  // Edited on the stick after the marking: now newer than the file at home.
  fake.AddFile("C:\\LOW\\" + kaUml, 0, FakePlatform::Time(kNoon + 20), faArchive, "edited");
  EXPECT_EQ(Run(CopyCommand::CopyTo, true, kAUml), (Shown{{kOverwriteNewerQuestion, MB_OKCANCEL}}));
  EXPECT_EQ(fake.Find("C:\\LOW\\" + kaUml)->contents, "home");  // answered OK
}

}  // namespace
}  // namespace tandrel
