// SPDX-License-Identifier: GPL-3.0-or-later
// The copy commands and the marks between a folder at home and a stick or share that is made
// and mounted for real: FAT through fusefat, exFAT through exfat-fuse, NTFS through ntfs-3g,
// tmpfs, and sshfs to a server on 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/PosixPlatform.h"
#include "tests/ops/RealOpsFixture.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel::opstest {
namespace {

using posixtest::ReadBytes;
using posixtest::ScratchSshServer;
using posixtest::ScratchVolume;
using posixtest::WriteBytes;
using Kind = ScratchVolume::Kind;
using Shown = std::vector<FakeMessageBox::Shown>;
using Names = std::vector<std::string>;

Names SortedNames(const std::string& folder) {
  Names names = posixtest::FolderNames(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// The upper pane at home (C:\home\), the lower one on the stick or share (D:\).
class StickPanes {
 public:
  StickPanes(const std::string& home, const std::string& stick)
      : home_(home), stick_(stick), platform_({{'C', home, DRIVE_FIXED}, {'D', stick, DRIVE_REMOVABLE}}) {}

  void Refill() {
    FillFileList(platform_, "C:\\", upper_);
    FillFileList(platform_, "D:\\", lower_);
    MarkListPair(upper_, lower_);
  }
  int MarkOf(const ListItems& list, const std::string& name) const {
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list[i].Caption == name) return list[i].ImageIndex;
    return -1;
  }
  const TListItem* Find(const ListItems& list, const std::string& name) const {
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list[i].Caption == name) return &list[i];
    return nullptr;
  }
  // Runs a command on `name` of the upper list (acting), answering the question with `answer`.
  Shown Run(CopyCommand command, const std::string& name, int answer = IDOK) {
    FakeMessageBox messages;
    messages.answers = {answer};
    for (std::size_t i = 0; i < upper_.Count(); ++i)
      if (upper_[i].Caption == name) upper_.SetSelected(static_cast<int>(i));
    M_P_CopyProc(platform_, messages, command, true, PanePair{upper_, lower_, upperFolder_, lowerFolder_});
    return messages.shown;
  }

  std::string home_, stick_;
  PosixPlatform platform_;
  ListItems upper_, lower_;
  std::string upperFolder_ = "C:\\", lowerFolder_ = "D:\\";
};

TEST(SticksAndSharesTest, OnFatACopiedPairIsTheSameAndCopiesWork) {
  TempFolder home;
  ::mkdir((home / "home").c_str(), 0755);
  MAKE_SCRATCH_VOLUME(volume, Kind::Fat, home / "stick");
  WriteBytes(home / "home/odd.txt", std::string(70000, 'o'));
  SetTimes(home / "home/odd.txt", 1700000001, 700000000);  // an odd second
  StickPanes panes(home / "home", volume->MountPoint());
  panes.Refill();
  EXPECT_EQ(panes.platform_.WriteTimeStep("D:\\"), 2 * kFileTimeTicksPerSecond);
  EXPECT_EQ(panes.platform_.WriteTimeStep("C:\\"), 0u);

  // fusefat refuses permission bits, owners and sizes: the copy is made all the same.
  EXPECT_EQ(panes.Run(CopyCommand::CopyTo, "odd.txt"), Shown{});
  EXPECT_EQ(ReadBytes(volume->MountPoint() + "/odd.txt"), std::string(70000, 'o'));
  EXPECT_EQ(ModificationTime(volume->MountPoint() + "/odd.txt").tv_sec, 1700000000);
  EXPECT_EQ(panes.MarkOf(panes.upper_, "odd.txt"), cmSame);
  EXPECT_EQ(panes.MarkOf(panes.lower_, "odd.txt"), cmSame);

  // Copied back, the pair is still the same, and no question comes.
  EXPECT_EQ(panes.Run(CopyCommand::CopyFrom, "odd.txt"), Shown{});
  EXPECT_EQ(panes.MarkOf(panes.upper_, "odd.txt"), cmSame);

  // A real edit on the stick, three seconds later, is newer: the copy asks first.
  SetTimes(volume->MountPoint() + "/odd.txt", 1700000004, 0);
  panes.Refill();
  EXPECT_EQ(panes.MarkOf(panes.lower_, "odd.txt"), cmNewer);
  EXPECT_EQ(panes.Run(CopyCommand::CopyTo, "odd.txt", IDCANCEL),
            (Shown{{kOverwriteNewerQuestion, MB_OKCANCEL}}));

  // A name FAT refuses says so.
  WriteBytes(home / "home/what?.txt", "q");
  panes.Refill();
  EXPECT_EQ(panes.Run(CopyCommand::CopyTo, "what?.txt"),
            (Shown{{std::string(kCopyFailedMessage) + "\nコピー先のドライブはこのファイル名を使えません．",
                    MB_OK}}));
  EXPECT_EQ(SortedNames(volume->MountPoint()), Names{"odd.txt"});
}

TEST(SticksAndSharesTest, OnExfatANameInAnotherCaseReplacesTheFileUnderItsOwnName) {
  TempFolder home;
  ::mkdir((home / "home").c_str(), 0755);
  MAKE_SCRATCH_VOLUME(volume, Kind::Exfat, home / "stick");
  WriteBytes(home / "home/Ä.txt", "new at home");
  SetTimes(home / "home/Ä.txt", 1700000100, 0);
  WriteBytes(volume->MountPoint() + "/ä.txt", "old on the stick");
  SetTimes(volume->MountPoint() + "/ä.txt", 1700000000, 0);
  StickPanes panes(home / "home", volume->MountPoint());
  panes.Refill();
  // exFAT takes the two for one name: they are namesakes.
  ASSERT_EQ(panes.MarkOf(panes.upper_, "Ä.txt"), cmNewer);
  ASSERT_EQ(panes.MarkOf(panes.lower_, "ä.txt"), cmOlder);

  EXPECT_EQ(panes.Run(CopyCommand::CopyTo, "Ä.txt"), Shown{});
  EXPECT_EQ(SortedNames(volume->MountPoint()), Names{"ä.txt"});
  EXPECT_EQ(ReadBytes(volume->MountPoint() + "/ä.txt"), "new at home");

  // Newer on the stick: the check on the disk finds it under its own name and asks.
  SetTimes(volume->MountPoint() + "/ä.txt", 1700000200, 0);
  WriteBytes(volume->MountPoint() + "/ä.txt", "edited on the stick");
  SetTimes(volume->MountPoint() + "/ä.txt", 1700000200, 0);
  panes.Refill();
  EXPECT_EQ(panes.Run(CopyCommand::CopyTo, "Ä.txt", IDCANCEL),
            (Shown{{kOverwriteNewerQuestion, MB_OKCANCEL}}));
  EXPECT_EQ(ReadBytes(volume->MountPoint() + "/ä.txt"), "edited on the stick");

  // A name that exFAT refuses says so.
  WriteBytes(home / "home/a:b.txt", "colon");
  panes.Refill();
  EXPECT_EQ(panes.Run(CopyCommand::CopyTo, "a:b.txt"),
            (Shown{{std::string(kCopyFailedMessage) + "\nコピー先のドライブはこのファイル名を使えません．",
                    MB_OK}}));
}

TEST(SticksAndSharesTest, OnNtfsTheReadOnlyAttributeIsShownAndKept) {
  TempFolder home;
  ::mkdir((home / "home").c_str(), 0755);
  MAKE_SCRATCH_VOLUME(volume, Kind::Ntfs, home / "stick");
  const std::string kept = volume->MountPoint() + "/kept.txt";
  WriteBytes(kept, "read-only on the stick");
  SetTimes(kept, 1700000000, 0);
  const unsigned char readOnly[4] = {0, 0, 0, 0x21};  // read-only, archive
  ASSERT_EQ(::setxattr(kept.c_str(), "system.ntfs_attrib_be", readOnly, 4, 0), 0);
  WriteBytes(volume->MountPoint() + "/plain.txt", "writable");
  WriteBytes(home / "home/kept.txt", "newer at home");
  SetTimes(home / "home/kept.txt", 1700000100, 0);

  StickPanes panes(home / "home", volume->MountPoint());
  std::vector<std::pair<std::string, std::uint32_t>> found;
  const auto search = panes.platform_.FindFirst("D:\\*.*", faAnyFile);
  ASSERT_NE(search, nullptr);
  SearchRec rec;
  while (search->FindNext(rec))
    if (rec.Name != "." && rec.Name != "..") found.emplace_back(rec.Name, rec.Attr & faReadOnly);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::uint32_t>>{
                       {"kept.txt", faReadOnly}, {"plain.txt", 0}}));

  panes.Refill();
  EXPECT_EQ(panes.Run(CopyCommand::CopyTo, "kept.txt"), (Shown{{kReadOnlyTargetMessage, MB_OK}}));
  EXPECT_EQ(ReadBytes(kept), "read-only on the stick");
}

TEST(SticksAndSharesTest, AFullOrReadOnlyDriveSaysSo) {
  TempFolder home;
  ::mkdir((home / "home").c_str(), 0755);
  MAKE_SCRATCH_VOLUME(volume, Kind::Tmpfs, home / "stick",
                      ScratchVolume::Options{"", "", 1, false});
  // A file of the same size onto a nearly full drive: the old one stays until the copy is
  // whole, so both do not fit.
  const std::string big(700 * 1024, 'b');
  WriteBytes(volume->MountPoint() + "/big.bin", big);
  SetTimes(volume->MountPoint() + "/big.bin", 1700000000, 0);
  WriteBytes(home / "home/big.bin", std::string(big.size(), 'n'));
  SetTimes(home / "home/big.bin", 1700000100, 0);
  StickPanes panes(home / "home", volume->MountPoint());
  panes.Refill();
  const Shown shown = panes.Run(CopyCommand::CopyTo, "big.bin");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text.rfind(std::string(kCopyFailedMessage) +
                                    "\nコピー先のドライブの空きが足りません．コピーには 700 KB "
                                    "要りますが，空きは ",
                                0),
            0u)
      << shown[0].text;
  EXPECT_EQ(ReadBytes(volume->MountPoint() + "/big.bin"), big);
  EXPECT_EQ(SortedNames(volume->MountPoint()), Names{"big.bin"});

  ASSERT_EQ(::mount(nullptr, volume->MountPoint().c_str(), nullptr, MS_REMOUNT | MS_RDONLY,
                    nullptr),
            0);
  WriteBytes(home / "home/new.txt", "new");
  panes.Refill();
  EXPECT_EQ(panes.Run(CopyCommand::CopyTo, "new.txt"),
            (Shown{{std::string(kCopyFailedMessage) + "\nコピー先のドライブは読み出し専用です．",
                    MB_OK}}));
}

// fusefat refuses a write onto a full stick with "operation not permitted": the room is looked
// at before the copy begins, and again when a write fails, so the user is told the room
// needed and free. A source whose holes pass the first look (it needs little room on the
// source) runs out while written (FAT keeps no holes).
TEST(SticksAndSharesTest, AFullFatStickThroughFusefatSaysHowMuchRoomIsNeeded) {
  TempFolder home;
  ::mkdir((home / "home").c_str(), 0755);
  MAKE_SCRATCH_VOLUME(volume, Kind::Fat, home / "stick", ScratchVolume::Options{"", "", 2, false});
  const std::string old(600 * 1024, 'o');
  WriteBytes(volume->MountPoint() + "/big.bin", old);
  WriteBytes(volume->MountPoint() + "/holes.bin", old);
  {
    // About 300 KB are left free.
    struct statvfs room;
    ASSERT_EQ(::statvfs(volume->MountPoint().c_str(), &room), 0);
    const std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
    ASSERT_GT(free, 400u * 1024);
    WriteBytes(volume->MountPoint() + "/filler.bin", std::string(free - 300 * 1024, 'f'));
  }
  SetTimes(volume->MountPoint() + "/big.bin", 1700000000, 0);
  SetTimes(volume->MountPoint() + "/holes.bin", 1700000000, 0);
  WriteBytes(home / "home/big.bin", std::string(old.size(), 'n'));
  {
    // 600 KB with only its first 4 KB written.
    WriteBytes(home / "home/holes.bin", std::string(4096, 'h'));
    ASSERT_EQ(::truncate((home / "home/holes.bin").c_str(), 600 * 1024), 0);
  }
  SetTimes(home / "home/big.bin", 1700000100, 0);
  SetTimes(home / "home/holes.bin", 1700000100, 0);
  StickPanes panes(home / "home", volume->MountPoint());
  for (const std::string name : {"big.bin", "holes.bin"}) {
    panes.Refill();
    const Shown shown = panes.Run(CopyCommand::CopyTo, name);
    ASSERT_EQ(shown.size(), 1u) << name;
    EXPECT_EQ(shown[0].text.rfind(std::string(kCopyFailedMessage) +
                                      "\nコピー先のドライブの空きが足りません．コピーには 600 KB "
                                      "要りますが，空きは ",
                                  0),
              0u)
        << name << ": " << shown[0].text;
    EXPECT_EQ(ReadBytes(volume->MountPoint() + "/" + name), old) << name;
    EXPECT_EQ(SortedNames(volume->MountPoint()), (Names{"big.bin", "filler.bin", "holes.bin"}))
        << name;
  }
}

TEST(SticksAndSharesTest, AKilledCopyLeavesNothingWhereUnnamedFilesExist) {
  TempFolder home;
  ::mkdir((home / "home").c_str(), 0755);
  MAKE_SCRATCH_VOLUME(volume, Kind::Ext4, home / "stick",
                      ScratchVolume::Options{"", "", 64, false});
  WriteBytes(home / "home/long.bin", std::string(24 << 20, 'l'));
  WriteBytes(volume->MountPoint() + "/long.bin", "old");
  PosixPlatform platform({{'C', home / "home", DRIVE_FIXED}, {'D', volume->MountPoint(), DRIVE_FIXED}});
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Killed half-way, as by the user or a crash.
    platform.PrepareCopy("C:\\long.bin", "D:\\long.bin", [](std::uint64_t done, std::uint64_t) {
      if (done >= (8u << 20)) ::kill(::getpid(), SIGKILL);
      return true;
    });
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SortedNames(volume->MountPoint()),
            (Names{"long.bin", "lost+found"}));
  EXPECT_EQ(ReadBytes(volume->MountPoint() + "/long.bin"), "old");
}

TEST(SticksAndSharesTest, AStickPulledOutDuringACopyFromItIsNamedAsTheCause) {
  TempFolder home;
  ::mkdir((home / "home").c_str(), 0755);
  MAKE_SCRATCH_VOLUME(volume, Kind::Ext4, home / "stick",
                      ScratchVolume::Options{"", "", 64, false});
  const std::string source = volume->MountPoint() + "/photos/long.bin";
  ::mkdir((volume->MountPoint() + "/photos").c_str(), 0755);
  WriteBytes(source, std::string(24 << 20, 's'));
  {
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fsync(fd), 0);  // on the stick, so that memory may let it go
    ::close(fd);
  }
  WriteBytes(home / "home/long.bin", "old");
  const std::string device = volume->Device();
  const std::string backing =
      ReadBytes("/sys/block/" + device.substr(device.rfind('/') + 1) + "/loop/backing_file")
          .value_or("");
  ASSERT_FALSE(backing.empty());
  // Pulled out: what is not in memory can no longer be read from the stick (the device has
  // nothing left), and the system lets the volume go, so its folders are gone.
  const auto pull = [&] {
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      ::close(fd);
    }
    return ::truncate(backing.substr(0, backing.find('\n')).c_str(), 0) == 0 &&
           posixtest::RunProgram({"losetup", "--set-capacity", device}).status == 0 &&
           volume->Unmount();
  };
  PosixPlatform platform(
      {{'C', home / "home", DRIVE_FIXED}, {'D', volume->MountPoint(), DRIVE_REMOVABLE}});
  bool pulled = false;
  const auto copy = platform.PrepareCopy(
      "D:\\photos\\long.bin", "C:\\long.bin", [&](std::uint64_t done, std::uint64_t) {
        if (!pulled && done >= (8u << 20)) pulled = pull();
        return true;
      });
  ASSERT_TRUE(pulled);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(platform.LastCopyFailure().cause, CopyFailureCause::DriveGone);
  EXPECT_EQ(ReadBytes(home / "home/long.bin"), "old");
  EXPECT_EQ(SortedNames(home / "home"), Names{"long.bin"});
}

TEST(SticksAndSharesTest, TemporaryFilesOfOursAreNeverListedAndGoOnlyWhenSurelyLeftBehind) {
  TempFolder home;
  ::mkdir((home / "home").c_str(), 0755);
  MAKE_SCRATCH_VOLUME(volume, Kind::Exfat, home / "stick");
  const std::string stick = volume->MountPoint();
  const time_t old = ::time(nullptr) - 20 * 60;
  WriteBytes(stick + "/.report.txt.tdl-ab12cd", "left by a killed copy");
  SetTimes(stick + "/.report.txt.tdl-ab12cd", old, 0);
  WriteBytes(stick + "/.report.txt.tdl-zz99zz", "a copy at work");
  // A whole copy waiting for its rename carries its source's old time, and its writer's lock.
  WriteBytes(stick + "/.photo.jpg.tdl-q1w2e3", "a whole copy, about to be renamed");
  SetTimes(stick + "/.photo.jpg.tdl-q1w2e3", old, 0);
  const int writer = ::open((stick + "/.photo.jpg.tdl-q1w2e3").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  WriteBytes(stick + "/.notes.tdl-old", "not of our form");
  SetTimes(stick + "/.notes.tdl-old", old, 0);
  StickPanes panes(home / "home", stick);
  panes.Refill();
  EXPECT_EQ(panes.Find(panes.lower_, ".report.txt.tdl-ab12cd"), nullptr);
  EXPECT_EQ(panes.Find(panes.lower_, ".report.txt.tdl-zz99zz"), nullptr);
  EXPECT_EQ(panes.Find(panes.lower_, ".photo.jpg.tdl-q1w2e3"), nullptr);
  EXPECT_NE(panes.Find(panes.lower_, ".notes.tdl-old"), nullptr);
  EXPECT_EQ(SortedNames(stick),
            (Names{".notes.tdl-old", ".photo.jpg.tdl-q1w2e3", ".report.txt.tdl-zz99zz"}));

  // A copy into the folder clears away only what is surely left behind too.
  WriteBytes(stick + "/.x.tdl-000000", "left");
  SetTimes(stick + "/.x.tdl-000000", ::time(nullptr) - 16 * 60, 0);
  WriteBytes(home / "home/x", "x");
  ASSERT_TRUE(panes.platform_.CopyFile("C:\\x", "D:\\x"));
  EXPECT_EQ(SortedNames(stick), (Names{".notes.tdl-old", ".photo.jpg.tdl-q1w2e3",
                                       ".report.txt.tdl-zz99zz", "x"}));
  // Once its writer lets it go, it is left behind.
  ::close(writer);
  panes.Refill();
  EXPECT_EQ(SortedNames(stick), (Names{".notes.tdl-old", ".report.txt.tdl-zz99zz", "x"}));
}

TEST(SticksAndSharesTest, AnEditOnTheServerIsNeverOverwrittenWithoutTheQuestion) {
  TempFolder home;
  TempFolder served;
  ::mkdir((home / "home").c_str(), 0755);
  std::string whyNot;
  const auto server = ScratchSshServer::Start(whyNot);
  END_TEST_UNLESS_MOUNTED(server && server->MountSshfs(served.Path(), home / "net", whyNot),
                          whyNot);
  WriteBytes(home / "home/f.txt", "from home");
  SetTimes(home / "home/f.txt", 1700000100, 0);
  WriteBytes(served / "f.txt", "old on the server");
  SetTimes(served / "f.txt", 1700000000, 0);
  StickPanes panes(home / "home", home / "net");
  panes.Refill();
  ASSERT_EQ(panes.MarkOf(panes.upper_, "f.txt"), cmNewer);

  // Edited on the server while this machine still keeps the old details.
  WriteBytes(served / "f.txt", "edited on the server");
  SetTimes(served / "f.txt", 1700000200, 0);
  EXPECT_EQ(panes.Run(CopyCommand::CopyTo, "f.txt", IDCANCEL),
            (Shown{{kOverwriteNewerQuestion, MB_OKCANCEL}}));
  EXPECT_EQ(ReadBytes(served / "f.txt"), "edited on the server");

  // Edited again after the check, while the copy is made: the copy leaves it alone.
  SearchRec checked;
  ASSERT_TRUE(panes.platform_.GetFileDetails("D:\\f.txt", checked));
  EXPECT_EQ(checked.Time, FileTimeFromUnix(1700000200, 0));
  auto copy = panes.platform_.PrepareCopy("C:\\f.txt", "D:\\f.txt", {});
  ASSERT_NE(copy, nullptr);
  copy->SetCheckedTarget(CheckedTarget{true, checked.Size, checked.Time});
  WriteBytes(served / "f.txt", "edited once more");
  SetTimes(served / "f.txt", 1700000300, 0);
  EXPECT_FALSE(copy->Commit());
  EXPECT_EQ(panes.platform_.LastCopyFailure().cause, CopyFailureCause::TargetChanged);
  EXPECT_EQ(ReadBytes(served / "f.txt"), "edited once more");
  EXPECT_EQ(SortedNames(served.Path()), Names{"f.txt"});
}

}  // namespace
}  // namespace tandrel::opstest
