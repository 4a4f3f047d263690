// SPDX-License-Identifier: GPL-3.0-or-later
// The copy commands where the other folder lies on a stick or share: the stick's time steps in
// the check before an overwrite, a target changed after that check, and the cause of a failure.
#include <gtest/gtest.h>

#include "ops/CopyFailureText.h"
#include "tests/ops/OpsFixture.h"

namespace tandrel {
namespace {

class CopyCausesTest : public OpsFixture {
 protected:
  CopyCausesTest() {
    fake.AddDrive('F', DRIVE_REMOVABLE);
    fake.fatDrives = {'F'};
    fake.AddFolder("F:\\STICK");
  }
};

TEST_F(CopyCausesTest, OnAFatStickTimesLessThanAStepApartAskNothing) {
  // The stick's copy is 1.5 s "newer" on the disk than the file at home (a driver that rounds
  // up); the marks call them the same, and so does the check on the disk.
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "home");
  fake.AddFile("F:\\STICK\\f.txt", 1, FakePlatform::Time(kNoon + 1, 500000000), faArchive, "stick");
  folder2 = "F:\\STICK\\";
  Refill();
  EXPECT_EQ(Entry(list1, "f.txt")->ImageIndex, cmSame);
  Select(list1, "f.txt");
  M_P_CopyProc(fake, messages, CopyCommand::CopyTo, true, Panes());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(fake.Find("F:\\STICK\\f.txt")->contents, "home");

  // Three seconds newer on the stick is newer: the question comes.
  fake.AddFile("F:\\STICK\\g.txt", 1, FakePlatform::Time(kNoon + 3), faArchive, "stick");
  fake.AddFile("C:\\UP\\g.txt", 1, FakePlatform::Time(kNoon), faArchive, "home");
  Refill();
  Select(list1, "g.txt");
  messages.answers = {IDCANCEL};
  M_P_CopyProc(fake, messages, CopyCommand::CopyTo, true, Panes());
  EXPECT_EQ(messages.shown,
            (std::vector<FakeMessageBox::Shown>{{kOverwriteNewerQuestion, MB_OKCANCEL}}));
  EXPECT_EQ(fake.Find("F:\\STICK\\g.txt")->contents, "stick");
}

// A copy maker during whose work the target is changed elsewhere (a server-side edit).
class ChangingMaker : public CopyMaker {
 public:
  explicit ChangingMaker(std::function<void()> change) : change_(std::move(change)) {}
  MadeCopy Make(Platform& platform, const std::string& source,
                const std::string& target) override {
    change_();
    return MadeCopy{platform.PrepareCopy(source, target, {}), false};
  }

 private:
  std::function<void()> change_;
};

TEST_F(CopyCausesTest, ATargetChangedAfterTheCheckIsNotReplaced) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon + 10), faArchive, "home");
  fake.AddFile("C:\\LOW\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "old");
  Refill();
  Select(list1, "f.txt");
  ChangingMaker maker([&] {
    fake.AddFile("C:\\LOW\\f.txt", 2, FakePlatform::Time(kNoon + 20), faArchive, "edited");
  });
  M_P_CopyProc(fake, messages, maker, CopyCommand::CopyTo, true, Panes());
  EXPECT_EQ(messages.shown,
            (std::vector<FakeMessageBox::Shown>{
                {std::string(kCopyFailedMessage) + "\nコピー先のファイルが確認の後で変更されました．",
                 MB_OK}}));
  EXPECT_EQ(fake.Find("C:\\LOW\\f.txt")->contents, "edited");
}

TEST(CopyFailedTextTest, TheSecondLineNamesTheCause) {
  const std::string first = kCopyFailedMessage;
  const struct Case {
    CopyFailure failure;
    std::string text;
  } cases[] = {
      {{}, first},
      {{CopyFailureCause::NoSpace, 5u << 20, 3u << 20},
       first + "\nコピー先のドライブの空きが足りません．コピーには 5.00 MB 要りますが，空きは 3.00 MB "
               "です（古いファイルはコピーが終わるまで残るため，その分は空きになりません）．"},
      {{CopyFailureCause::NoSpace}, first + "\nコピー先のドライブの空きが足りません．"},
      {{CopyFailureCause::ReadOnlyFileSystem}, first + "\nコピー先のドライブは読み出し専用です．"},
      {{CopyFailureCause::NameRefused},
       first + "\nコピー先のドライブはこのファイル名を使えません．"},
      {{CopyFailureCause::DriveGone},
       first + "\nドライブが見つかりません．取り外されたか，接続が切れています．"},
      {{CopyFailureCause::TargetNotWritable},
       first + "\nコピー先のファイルは書き込みが許されていません．"},
      {{CopyFailureCause::TargetChanged},
       first + "\nコピー先のファイルが確認の後で変更されました．"},
  };
  for (const Case& c : cases) EXPECT_EQ(CopyFailedText(c.failure), c.text);
  EXPECT_EQ(ByteCountText(900), "900 バイト");
  EXPECT_EQ(ByteCountText(1536), "1.50 KB");
  EXPECT_EQ(ByteCountText(std::uint64_t{300} << 30), "300 GB");
}

TEST_F(CopyCausesTest, AFailedCopyShowsItsCause) {
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "home");
  Refill();
  Select(list1, "f.txt");
  fake.failCopy = true;
  fake.copyFailure = CopyFailure{CopyFailureCause::ReadOnlyFileSystem};
  M_P_CopyProc(fake, messages, CopyCommand::CopyTo, true, Panes());
  EXPECT_EQ(messages.shown,
            (std::vector<FakeMessageBox::Shown>{
                {std::string(kCopyFailedMessage) + "\nコピー先のドライブは読み出し専用です．", MB_OK}}));
}

}  // namespace
}  // namespace tandrel
