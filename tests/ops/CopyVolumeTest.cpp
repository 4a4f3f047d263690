// SPDX-License-Identifier: GPL-3.0-or-later
// A copy writes only into a folder that is on the volume its drive letter names, and the
// recycle-bin commands go by the type of the file system that holds the target.
#include "tests/ops/OpsFixture.h"

namespace tandrel {
namespace {

class CopyVolumeTest : public OpsFixture {};

TEST_F(CopyVolumeTest, NothingIsWrittenWhereTheDrivesVolumeIsNot) {
  fake.AddDrive('E', DRIVE_FIXED);  // a disk of USB that counts as fixed
  fake.AddFolder("E:\\same");
  fake.AddFile("E:\\same\\report.txt", 1, FakePlatform::Time(kNoon), faArchive, "old");
  fake.AddFile("C:\\UP\\report.txt", 1, FakePlatform::Time(kNoon + 60), faArchive, "new");
  folder2 = "E:\\same\\";
  struct Case {
    DriveVolume volume;
    const char* cause;
  } cases[] = {
      {DriveVolume::Gone, "コピー先のドライブ E: のボリュームが取り外されています．"},
      {DriveVolume::Replaced, "コピー先のドライブ E: には別のボリュームがつながっています．"},
      {DriveVolume::NoDrive, "コピー先のドライブ E: がありません．"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cause);
    for (const CopyCommand command : {CopyCommand::CopyTo, CopyCommand::CopyTo2}) {
      fake.driveVolumes['E'] = c.volume;
      Refill();
      Select(list1, "report.txt");
      messages.shown.clear();
      fake.copies.clear();
      fake.trashed.clear();
      M_P_CopyProc(fake, messages, command, true, Panes());
      EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{
                                    {std::string(kCopyFailedMessage) + "\n" + c.cause, MB_OK}}));
      EXPECT_TRUE(fake.copies.empty());
      EXPECT_TRUE(fake.trashed.empty());
      EXPECT_EQ(fake.Find("E:\\same\\report.txt")->contents, "old");
    }
  }
  // The inward direction checks this pane's own folder.
  fake.driveVolumes.clear();
  fake.driveVolumes['E'] = DriveVolume::Gone;
  Refill();
  Select(list2, "report.txt");
  messages.shown.clear();
  M_P_CopyProc(fake, messages, CopyCommand::CopyFrom, false, Panes());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.substr(0, messages.shown[0].text.find('\n')), kCopyFailedMessage);
  // Present again: the copy is made.
  fake.driveVolumes.clear();
  folder1 = "C:\\UP\\";
  folder2 = "E:\\same\\";
  Refill();
  Select(list1, "report.txt");
  messages.shown.clear();
  M_P_CopyProc(fake, messages, CopyCommand::CopyTo, true, Panes());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(fake.Find("E:\\same\\report.txt")->contents, "new");
}

TEST_F(CopyVolumeTest, AShareMountedInsideAFolderOfCIsNoFixedDrive) {
  fake.AddFolder("C:\\net");
  fake.AddFile("C:\\net\\f.txt", 1, FakePlatform::Time(kNoon), faArchive, "far");
  fake.AddFile("C:\\UP\\f.txt", 1, FakePlatform::Time(kNoon + 60), faArchive, "near");
  fake.mountedFolders["C:\\net\\"] = DRIVE_REMOTE;
  folder2 = "C:\\net\\";
  Refill();
  Select(list1, "f.txt");
  M_P_CopyProc(fake, messages, CopyCommand::CopyTo2, true, Panes());
  EXPECT_EQ(messages.shown, (std::vector<FakeMessageBox::Shown>{{kNotFixedDriveMessage, MB_OK}}));
  EXPECT_TRUE(fake.trashed.empty());
  EXPECT_EQ(fake.Find("C:\\net\\f.txt")->contents, "far");
  // A folder beside it is on C: itself.
  EXPECT_EQ(fake.GetDriveTypeOfPath("C:\\network\\f.txt"), DRIVE_FIXED);
  EXPECT_EQ(fake.GetDriveTypeOfPath("c:\\net\\f.txt"), DRIVE_REMOTE);
}

}  // namespace
}  // namespace tandrel
