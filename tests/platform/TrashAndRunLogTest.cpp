// SPDX-License-Identifier: GPL-3.0-or-later
// The calls that bring a pair in step on the real layer: a file sent to the real trash is found
// there and comes back (never over a file), folders made and removed one at a time, and the
// log of the runs in the user's state folder, kept to its size.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/platform/PosixTestSupport.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel {
namespace {

using posixtest::Exists;
using posixtest::ReadBytes;
using posixtest::ScopedEnv;
using posixtest::TempFolder;
using posixtest::TrashTestHome;
using posixtest::WriteBytes;

// Runs the platform's trash, folder and log calls on real files and checks each outcome from the
// host side as well. The trash fixture maps drive C: to a folder of its own, so "C:\a\twin.txt"
// and drive_ + "/a/twin.txt" are one file. MoveToTrash returns the file's place in the trash, or
// an empty string on failure, and that place is the handle TrashedDetails and RestoreFromTrash
// take afterwards. The log tests have a second fixture, which points XDG_STATE_HOME into a
// temporary folder before its platform is built.
class TrashPlaceTest : public ::testing::Test {
 protected:
  TrashPlaceTest()
      : home_(TrashTestHome()),
        drive_(home_ + "/places" + std::to_string(counter_++)),
        platform_(MakeDrive(drive_)) {}
  ~TrashPlaceTest() override { posixtest::RemoveTree(drive_); }
  // Called while platform_ is being initialised, so the drive's folder is made before the platform
  // receives the table that names it.
  static std::vector<DriveEntry> MakeDrive(const std::string& path) {
    ::mkdir(path.c_str(), 0755);
    return {{'C', path, DRIVE_FIXED}};
  }
  std::string TrashFiles() const { return home_ + "/data/Trash/files"; }
  std::string TrashInfo() const { return home_ + "/data/Trash/info"; }
  // Sets access and modification time alike. The 5 nanoseconds match the second argument of
  // FileTimeFromUnix in the checks. A failed assertion here leaves only this helper; the calling
  // test goes on.
  static void SetTime(const std::string& path, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 5}, {seconds, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  // Turns ".../Trash/files/twin.txt" into ".../Trash/info/twin.txt.trashinfo": cut is the last
  // slash, and the 5 characters before it are the word "files". It holds only for a place directly
  // inside a folder of that name.
  static std::string InfoOf(const std::string& place) {
    const std::size_t cut = place.rfind('/');
    return place.substr(0, cut - 5) + "info" + place.substr(cut) + ".trashinfo";
  }

  // Shared by the fixtures of one process, so each test gets its own folder: places0, places1 and
  // so on.
  static inline int counter_ = 0;
  // Members are initialised in the order declared here: drive_ is built from home_, and platform_
  // from drive_, so this order must stay.
  std::string home_;
  std::string drive_;
  PosixPlatform platform_;
};

TEST_F(TrashPlaceTest, ATrashedFileIsFoundThereAndComesBack) {
  // The same name twice: GIO numbers the second, the inode still tells each.
  ::mkdir((drive_ + "/a").c_str(), 0755);
  ::mkdir((drive_ + "/b").c_str(), 0755);
  // drivePath and host name the same file, once as the platform is given it and once as the host
  // sees it.
  const struct {
    std::string drivePath, host, contents;
  } files[] = {{"C:\\a\\twin.txt", drive_ + "/a/twin.txt", "first twin"},
               {"C:\\b\\twin.txt", drive_ + "/b/twin.txt", "second twin, longer"},
               {"C:\\b\\no dot", drive_ + "/b/no dot", "x"}};
  std::vector<std::string> places;
  for (const auto& f : files) {
    WriteBytes(f.host, f.contents);
    // A fixed time in the past, so the checks below show that both the trashing and the return
    // keep the file's own time.
    SetTime(f.host, 1600000000);
    const std::string place = platform_.MoveToTrash(f.drivePath);
    ASSERT_FALSE(place.empty()) << f.drivePath;
    // rfind with position 0 can match only at the start, so this asks whether the place begins
    // with the trash's files folder.
    EXPECT_EQ(place.rfind(TrashFiles() + "/", 0), 0u) << place;
    EXPECT_FALSE(Exists(f.host));
    EXPECT_EQ(ReadBytes(place), f.contents);
    EXPECT_TRUE(Exists(InfoOf(place))) << place;
    SearchRec details;
    ASSERT_TRUE(platform_.TrashedDetails(place, details));
    EXPECT_EQ(details.Size, static_cast<std::int64_t>(f.contents.size()));
    EXPECT_EQ(details.Time, FileTimeFromUnix(1600000000, 5));
    places.push_back(place);
  }
  EXPECT_NE(places[0], places[1]);
  // places and files run in step, so each place goes back to the path its file came from.
  for (std::size_t i = 0; i < places.size(); ++i) {
    ASSERT_TRUE(platform_.RestoreFromTrash(places[i], files[i].drivePath)) << places[i];
    EXPECT_EQ(ReadBytes(files[i].host), files[i].contents);
    EXPECT_FALSE(Exists(places[i]));
    EXPECT_FALSE(Exists(InfoOf(places[i]))) << "the trash's entry goes with the file";
    SearchRec details;
    ASSERT_TRUE(platform_.GetFileDetails(files[i].drivePath, details));
    EXPECT_EQ(details.Time, FileTimeFromUnix(1600000000, 5));
  }
}

TEST_F(TrashPlaceTest, AFileTrashedAfterManyNamesakesIsFoundThereToo) {
  // GIO numbers each namesake; past the names looked up first, the trash is read whole. Each
  // file is found by its own place and comes back, the last ones too.
  constexpr int kNamesakes = 11;
  std::vector<std::string> places;
  for (int k = 0; k < kNamesakes; ++k) {
    const std::string folder = drive_ + "/n" + std::to_string(k);
    ::mkdir(folder.c_str(), 0755);
    WriteBytes(folder + "/many.namesakes.txt", "file " + std::to_string(k));
    const std::string place =
        platform_.MoveToTrash("C:\\n" + std::to_string(k) + "\\many.namesakes.txt");
    ASSERT_FALSE(place.empty()) << "namesake " << k;
    EXPECT_EQ(ReadBytes(place), "file " + std::to_string(k));
    places.push_back(place);
  }
  // The test k-- > 0 compares before it decrements, so the body runs from 10 down to 0. The last
  // file is thus looked for while all its namesakes are still in the trash.
  for (int k = kNamesakes; k-- > 0;) {
    const std::string path = "C:\\n" + std::to_string(k) + "\\many.namesakes.txt";
    ASSERT_TRUE(platform_.RestoreFromTrash(places[static_cast<std::size_t>(k)], path)) << path;
    EXPECT_EQ(ReadBytes(drive_ + "/n" + std::to_string(k) + "/many.namesakes.txt"),
              "file " + std::to_string(k));
  }
}

TEST_F(TrashPlaceTest, NothingComesBackOverAFile) {
  WriteBytes(drive_ + "/kept.txt", "the old one");
  const std::string place = platform_.MoveToTrash("C:\\kept.txt");
  ASSERT_FALSE(place.empty());
  WriteBytes(drive_ + "/kept.txt", "written since");

  // A refused return must change neither side: the newer file keeps its contents, and the trashed
  // one keeps both its file and its info entry.
  EXPECT_FALSE(platform_.RestoreFromTrash(place, "C:\\kept.txt"));
  EXPECT_EQ(ReadBytes(drive_ + "/kept.txt"), "written since");
  EXPECT_EQ(ReadBytes(place), "the old one");
  EXPECT_TRUE(Exists(InfoOf(place)));
  // Only places in a trash are taken, and nothing moves for a path outside the drives.
  EXPECT_FALSE(platform_.RestoreFromTrash(drive_ + "/kept.txt", "C:\\moved.txt"));
  // The table has only C:, so Q: leads to no host folder.
  EXPECT_FALSE(platform_.RestoreFromTrash(place, "Q:\\kept.txt"));
  EXPECT_EQ(platform_.MoveToTrash("C:\\no such file"), "");
  SearchRec details;
  EXPECT_FALSE(platform_.TrashedDetails(drive_ + "/kept.txt", details));

  // With the way clear, the same place still works: the refusals above did not use it up.
  ASSERT_EQ(::unlink((drive_ + "/kept.txt").c_str()), 0);
  EXPECT_TRUE(platform_.RestoreFromTrash(place, "C:\\kept.txt"));
  EXPECT_EQ(ReadBytes(drive_ + "/kept.txt"), "the old one");
}

// GIO keeps the trash of a file on another volume at that volume's top (an ext4 image: a file
// on tmpfs it refused to trash here).
TEST_F(TrashPlaceTest, AFileOnAnotherFileSystemIsFoundInTheTrashAtItsTop) {
  std::string whyNot;
  const auto volume = posixtest::ScratchVolume::Make(posixtest::ScratchVolume::Kind::Ext4,
                                                     drive_ + "/mounted", whyNot);
  if (!volume) {
    // Where mounts are required, a volume that could not be made is a failure; elsewhere the test
    // is skipped with the reason.
    if (posixtest::MountsMustWork()) FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
  }
  ::mkdir((drive_ + "/mounted/deep").c_str(), 0755);
  WriteBytes(drive_ + "/mounted/deep/far.txt", "far away");
  const std::string place = platform_.MoveToTrash("C:\\mounted\\deep\\far.txt");
  ASSERT_FALSE(place.empty()) << "GIO trashed it on the mount, or refused";
  // The volume's own trash carries the user's id in its name: for uid 1000 the place is
  // mounted/.Trash-1000/files/far.txt.
  EXPECT_EQ(place, drive_ + "/mounted/.Trash-" + std::to_string(::getuid()) + "/files/far.txt");
  EXPECT_TRUE(platform_.RestoreFromTrash(place, "C:\\mounted\\deep\\far.txt"));
  EXPECT_EQ(ReadBytes(drive_ + "/mounted/deep/far.txt"), "far away");
  EXPECT_FALSE(Exists(InfoOf(place)));
}

TEST_F(TrashPlaceTest, FoldersAreMadeAndRemovedOneAtATime) {
  EXPECT_TRUE(platform_.CreateFolder("C:\\new\\"));
  EXPECT_FALSE(platform_.CreateFolder("C:\\new\\")) << "something is there";
  EXPECT_FALSE(platform_.CreateFolder("C:\\missing\\inner\\")) << "no parent";
  // Folder paths are taken with or without the closing backslash; RemoveFolder is tried both ways
  // below too.
  EXPECT_TRUE(platform_.CreateFolder("C:\\new\\inner"));
  WriteBytes(drive_ + "/new/inner/file", "held");
  EXPECT_FALSE(platform_.RemoveFolder("C:\\new\\inner\\")) << "only an empty folder goes";
  // A path that names a file is refused, and the file stays.
  EXPECT_FALSE(platform_.RemoveFolder("C:\\new\\inner\\file"));
  EXPECT_TRUE(Exists(drive_ + "/new/inner/file"));
  ASSERT_EQ(::unlink((drive_ + "/new/inner/file").c_str()), 0);
  EXPECT_TRUE(platform_.RemoveFolder("C:\\new\\inner\\"));
  EXPECT_TRUE(platform_.RemoveFolder("C:\\new"));
  EXPECT_FALSE(Exists(drive_ + "/new"));
}

TEST_F(TrashPlaceTest, AFileWhosePlaceWasNeverToldIsFoundByItsNameSizeAndTime) {
  ::mkdir((drive_ + "/k").c_str(), 0755);
  const std::string host = drive_ + "/k/killed.run.txt";
  const struct {
    std::string contents;
    std::int64_t seconds;
  } files[] = {{"another of the name", 1600000000}, {"the one", 1600000010}};
  // Overwritten on each round, so it ends as the place of the second file, "the one".
  std::string wanted;
  for (const auto& f : files) {
    WriteBytes(host, f.contents);
    SetTime(host, f.seconds);
    wanted = platform_.MoveToTrash("C:\\k\\killed.run.txt");
    ASSERT_FALSE(wanted.empty());
  }
  // "the one" is 7 bytes long and 10 seconds newer than its namesake of 19 bytes, so size and time
  // pick it out.
  EXPECT_EQ(platform_.FindInTrash("C:\\k\\killed.run.txt", 7, FileTimeFromUnix(1600000010, 5)),
            wanted);
  // One byte off in the size, or another name in the next check, finds nothing, though the time
  // still fits.
  EXPECT_EQ(platform_.FindInTrash("C:\\k\\killed.run.txt", 8, FileTimeFromUnix(1600000010, 5)), "");
  EXPECT_EQ(platform_.FindInTrash("C:\\k\\other.txt", 7, FileTimeFromUnix(1600000010, 5)), "");
}

// --- the log of the runs ------------------------------------------------------------------------

class RunLogTest : public ::testing::Test {
 protected:
  RunLogTest() : platform_({{'C', state_.Path(), DRIVE_FIXED}}) {}
  std::string LogPath() const { return state_ / "state/Quorrin/Tandrel.log"; }

  // The order matters: the folder must exist before the variable names it, and the variable is set
  // before platform_ is built.
  TempFolder state_;
  ScopedEnv stateHome_{"XDG_STATE_HOME", state_ / "state"};
  PosixPlatform platform_;
};

TEST_F(RunLogTest, TheLogIsInTheUsersStateFolder) {
  EXPECT_EQ(platform_.LogLocation(), LogPath());
  {
    // platform_ was built before these changes, yet its answer follows them: the environment is
    // read when LogLocation is called.
    ScopedEnv relative("XDG_STATE_HOME", std::string("relative/state"));
    ScopedEnv home("HOME", state_ / "home");
    EXPECT_EQ(platform_.LogLocation(), state_ / "home/.local/state/Quorrin/Tandrel.log")
        << "only an absolute XDG_STATE_HOME counts";
  }
  // The test makes neither "state" nor the folder in it, so the first append has to create them.
  ASSERT_TRUE(platform_.AppendToLog("first line\n"));
  ASSERT_TRUE(platform_.AppendToLog("second line\n"));
  EXPECT_EQ(ReadBytes(LogPath()), "first line\nsecond line\n");
  EXPECT_EQ(platform_.ReadLog(), "first line\nsecond line\n");
  struct stat st {};
  ASSERT_EQ(::stat(LogPath().c_str(), &st), 0);
  // The mask drops the file type bits. The log is readable and writable by its owner alone, and
  // its folder below is open to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((state_ / "state/Quorrin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RunLogTest, ALongLogKeepsItsNewerHalfFromALineStart) {
  std::string lines;
  // Stops at the first line that takes the text past 4 MiB (4194304 bytes), so it is over by less
  // than one line.
  for (int i = 0; lines.size() <= (std::size_t{4} << 20); ++i)
    lines += "line " + std::to_string(i) + " of an old run\n";
  ASSERT_TRUE(platform_.AppendToLog(lines));
  ASSERT_TRUE(platform_.AppendToLog("the newest line\n"));
  const auto log = ReadBytes(LogPath());
  ASSERT_TRUE(log);
  // Half is 2097152 bytes. The 100 bytes either way leave room for the line cut at the middle,
  // about 26 bytes, and the 16 bytes of the newest line.
  EXPECT_LT(log->size(), (std::size_t{4} << 20) / 2 + 100);
  EXPECT_GT(log->size(), (std::size_t{4} << 20) / 2 - 100);
  EXPECT_EQ(log->rfind("line ", 0), 0u) << log->substr(0, 40);
  EXPECT_EQ(log->substr(log->size() - 16), "the newest line\n");
  EXPECT_EQ(posixtest::FolderNames(state_ / "state/Quorrin"),
            std::vector<std::string>{"Tandrel.log"})
      << "no temporary file is left";
}

TEST_F(RunLogTest, ALinkAtTheLogsPlaceIsNotFollowed) {
  // This append makes the log's folder, so that a link can then be put in the log's place.
  ASSERT_TRUE(platform_.AppendToLog("made\n"));
  ASSERT_EQ(::unlink(LogPath().c_str()), 0);
  WriteBytes(state_ / "foreign.txt", "someone else's");
  ASSERT_EQ(::symlink((state_ / "foreign.txt").c_str(), LogPath().c_str()), 0);
  EXPECT_FALSE(platform_.AppendToLog("never written\n"));
  EXPECT_EQ(ReadBytes(state_ / "foreign.txt"), "someone else's");
}

TEST_F(RunLogTest, ALinkToNothingAtTheLogsPlaceMakesNoFile) {
  // A link whose file is not there yet: opening the log through it would make that file.
  ASSERT_TRUE(platform_.AppendToLog("made\n"));
  ASSERT_EQ(::unlink(LogPath().c_str()), 0);
  ASSERT_EQ(::symlink((state_ / "planted.txt").c_str(), LogPath().c_str()), 0);
  EXPECT_FALSE(platform_.AppendToLog("never written\n"));
  EXPECT_FALSE(Exists(state_ / "planted.txt"));
  struct stat st {};
  // lstat describes the link itself; stat would follow it and fail, since its target does not
  // exist.
  ASSERT_EQ(::lstat(LogPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays as it is";
}

}  // namespace
}  // namespace tandrel
