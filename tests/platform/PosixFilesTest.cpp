// SPDX-License-Identifier: GPL-3.0-or-later
// Copies, trash, deletion, temporary files and whole-file reads of the POSIX platform.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>

#include "PosixTestSupport.h"

namespace tandrel {
namespace {

using posixtest::Exists;
using posixtest::FolderNames;
using posixtest::PosixPlatformTest;
using posixtest::TrashTestHome;
using posixtest::ReadBytes;
using posixtest::ScopedEnv;
using posixtest::TempFolder;
using posixtest::WriteBytes;

// The generator starts from the same seed on each call, so equal sizes give equal bytes and a
// failing test fails the same way again. A shorter result is the beginning of a longer one.
std::string RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// For comparing a folder's contents whatever order its entries are listed in.
std::set<std::string> NameSet(const std::string& folder) {
  const auto names = FolderNames(folder);
  return {names.begin(), names.end()};
}

// Sets the access time along with the last-write time, both to a whole second. A failed ASSERT
// here leaves only this helper: the calling test records the failure but runs on.
void SetLastWrite(const std::string& path, std::int64_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. If the call
// fails, the caller gets a zeroed struct. A symbolic link is followed, so the answer is about what
// it leads to.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

class CopyFileTest : public PosixPlatformTest {
 protected:
  // Tests prepare and check files by host path, as in Host("src/f"), and hand the platform the
  // same file as C:\src\f. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(::mkdir(Host("src").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Host("dst").c_str(), 0755), 0);
  }
};

TEST_F(CopyFileTest, CopyKeepsContentsPermissionsAndTimeToTheNanosecond) {
  const std::string contents = RandomBytes(3 << 20);
  struct Case {
    const char* name;
    mode_t mode;
    bool targetExists;
  } cases[] = {
      {"new.bin", 0640, false},
      {"replaced.bin", 0755, true},
      {"readonly.bin", 0444, true},
  };
  for (const auto& c : cases) {
    const std::string source = Host(std::string("src/") + c.name);
    WriteBytes(source, contents, 0600);
    // The mode is set only once the bytes are written, as 0444 would bar an ordinary user from
    // opening the file for writing. Unlike the mode given at creation, chmod is not cut down by
    // the umask.
    ASSERT_EQ(::chmod(source.c_str(), c.mode), 0);
    // The first entry is the access time, the second the last-write time. They are set after the
    // contents because writing would move the last-write time to now. The odd nanoseconds show up
    // a copy that keeps only seconds or microseconds.
    const struct timespec times[2] = {{1000, 5}, {1234567890, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    // The old target has another mode (0600) and other contents, so a copy that kept anything of
    // the replaced file would fail the checks below.
    if (c.targetExists) WriteBytes(Host(std::string("dst/") + c.name), "old target", 0600);

    ASSERT_TRUE(platform_.CopyFile(std::string("C:\\src\\") + c.name,
                                   std::string("C:\\dst\\") + c.name))
        << c.name;
    const std::string target = Host(std::string("dst/") + c.name);
    EXPECT_EQ(ReadBytes(target), contents) << c.name;
    const struct stat st = StatOf(target);
    // The mask drops the file type from st_mode and keeps the permission bits with setuid, setgid
    // and sticky.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890) << c.name;
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789) << c.name;
  }
  // Nothing but the targets is left in the folder: no temporary files.
  EXPECT_EQ(NameSet(Host("dst")),
            (std::set<std::string>{"new.bin", "replaced.bin", "readonly.bin"}));
}

TEST_F(CopyFileTest, LongAndAwkwardNamesAreCopied) {
  std::string kanji;  // 85 characters of three bytes: 255 bytes
  // Together with the 255 x's below, this is the longest name common Linux file systems take. A
  // temporary file named by adding something to the target's name would not fit beside it.
  for (int i = 0; i < 85; ++i) kanji += "\xE6\x97\xA5";
  for (const std::string& name :
       {std::string(255, 'x'), kanji, std::string("q\"u o\nte\xFF"), std::string("-dash")}) {
    // The contents include the name, so a copy that landed under the wrong name would be noticed.
    // The names cover a quote, a space, a newline, a byte that is not valid UTF-8, and a leading
    // dash.
    WriteBytes(Host("src/") + name, "data of " + name);
    EXPECT_TRUE(platform_.CopyFile("C:\\src\\" + name, "C:\\dst\\" + name)) << name;
    EXPECT_EQ(ReadBytes(Host("dst/") + name), "data of " + name);
  }
  EXPECT_EQ(FolderNames(Host("dst")).size(), 4u);
}

TEST_F(CopyFileTest, SparseFileIsCopiedWithItsHoles) {
  const std::string source = Host("src/sparse.img");
  WriteBytes(source, "head");
  // 5 GiB is more than 32 bits can count, so sizes and offsets must be 64 bits wide throughout the
  // copy.
  const off_t size = 5LL << 30;
  {
    const int fd = ::open(source.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Writing far past the end leaves the range between unwritten. The file then holds data in
    // three places: at the start, at 1 GiB and in the last four bytes.
    ASSERT_EQ(::pwrite(fd, "middle", 6, 1LL << 30), 6);
    ASSERT_EQ(::pwrite(fd, "tail", 4, size - 4), 4);
    // A file without holes answers with its own size, since the end of a file counts as a hole,
    // and a system that cannot tell answers -1. In both cases there is nothing to test here.
    const off_t firstHole = ::lseek(fd, 0, SEEK_HOLE);
    ::close(fd);
    if (firstHole < 0 || firstHole >= size) GTEST_SKIP() << "no holes on this file system";
  }
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(platform_.CopyFile("C:\\src\\sparse.img", "C:\\dst\\sparse.img"));
  // A generous limit: it is there to catch a copy that works through the gigabytes of zero bytes
  // instead of passing over the holes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

  const std::string target = Host("dst/sparse.img");
  const struct stat st = StatOf(target);
  EXPECT_EQ(st.st_size, size);
  // st_blocks counts units of 512 bytes whatever the file system's block size. The 64 MiB allowed
  // leave room for coarse allocation, yet are far below the 5 GiB a filled-in copy would take.
  EXPECT_LT(st.st_blocks * 512, 64LL << 20) << "the holes were filled in";
  const int fd = ::open(target.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buffer[8] = {};
  EXPECT_EQ(::pread(fd, buffer, 4, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "head");
  EXPECT_EQ(::pread(fd, buffer, 6, 1LL << 30), 6);
  EXPECT_EQ(std::string(buffer, 6), "middle");
  EXPECT_EQ(::pread(fd, buffer, 4, size - 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "tail");
  // 3 GiB lies in the hole between "middle" and "tail", where a read must give zero bytes.
  EXPECT_EQ(::pread(fd, buffer, 4, 3LL << 30), 4);
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
  ::close(fd);
}

TEST_F(CopyFileTest, FailedCopyLeavesTheOldTargetAndNoTemporaryFile) {
  WriteBytes(Host("src/good.txt"), "new contents");
  WriteBytes(Host("src/big.bin"), RandomBytes(256 << 10));
  ASSERT_EQ(::mkdir(Host("src/folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(Host("src/pipe").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(Host("dst/adir").c_str(), 0755), 0);
  WriteBytes(Host("dst/adir/inside.txt"), "inside");
  WriteBytes(Host("dst/target.txt"), "old target");
  // Taken once, before the first case. As each case must leave the folder as it was, the same set
  // serves for the whole table.
  const std::set<std::string> before = NameSet(Host("dst"));

  struct Case {
    const char* why;
    const char* source;
    const char* target;
    bool limitWrites = false;
  } cases[] = {
      {"source missing", "C:\\src\\missing.txt", "C:\\dst\\target.txt"},
      {"source is a folder", "C:\\src\\folder", "C:\\dst\\target.txt"},
      {"source is a named pipe", "C:\\src\\pipe", "C:\\dst\\target.txt"},
      {"target is a folder", "C:\\src\\good.txt", "C:\\dst\\adir"},
      {"target folder missing", "C:\\src\\good.txt", "C:\\nowhere\\target.txt"},
      {"target names a folder path", "C:\\src\\good.txt", "C:\\dst\\target.txt\\"},
      {"source outside the drive", "C:\\..\\good.txt", "C:\\dst\\target.txt"},
      {"target outside the drive", "C:\\src\\good.txt", "C:\\dst\\..\\..\\target.txt"},
      {"no such drive", "Q:\\good.txt", "C:\\dst\\target.txt"},
      {"write fails", "C:\\src\\big.bin", "C:\\dst\\target.txt", true},
  };
  for (const auto& c : cases) {
    std::optional<posixtest::ScopedFileSizeLimit> limit;
    // Only the last case runs under the limit: its source has 256 KiB, so the copy fails after it
    // has begun to write. The limit is lifted straight after the call, before the checks.
    if (c.limitWrites) limit.emplace(4096);
    EXPECT_FALSE(platform_.CopyFile(c.source, c.target)) << c.why;
    limit.reset();
    EXPECT_EQ(ReadBytes(Host("dst/target.txt")), "old target") << c.why;
    EXPECT_EQ(ReadBytes(Host("dst/adir/inside.txt")), "inside") << c.why;
    // Compares the whole folder, so a leftover temporary file fails the case just as a lost entry
    // does.
    EXPECT_EQ(NameSet(Host("dst")), before) << c.why;
  }
}

// A copy tells how far it has come piece by piece, and the last word once it is on the disk.
TEST_F(CopyFileTest, ProgressIsToldPieceByPieceUpToTheWholeSize) {
  // The three bytes beyond 20 MiB, 20971523 in all, make the size no multiple of a round piece
  // size, so a short last piece has to be counted right too.
  const std::string contents = RandomBytes((20 << 20) + 3);  // more than two pieces
  WriteBytes(Host("src/big.bin"), contents);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  // PrepareCopy reads the source and calls back with the bytes done and the whole size; the object
  // it returns puts the copy in place on Commit. The callback's answer true means go on. The list
  // it fills is declared before the copy and so outlives it.
  const auto copy = platform_.PrepareCopy(
      "C:\\src\\big.bin", "C:\\dst\\big.bin", [&](std::uint64_t done, std::uint64_t total) {
        reports.emplace_back(done, total);
        return true;
      });
  ASSERT_TRUE(copy);
  ASSERT_TRUE(copy->Commit());
  EXPECT_EQ(ReadBytes(Host("dst/big.bin")), contents);
  ASSERT_GE(reports.size(), 3u);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].second, contents.size()) << i;
    if (i > 0) {
      // The count may stand still between two reports but must not go back.
      EXPECT_GE(reports[i].first, reports[i - 1].first) << i;
    }
  }
  // A single report at the end would be no progress: the first must come while bytes are still to
  // be copied.
  EXPECT_LT(reports.front().first, contents.size());
  EXPECT_EQ(reports.back().first, contents.size());
}

// A copy stopped at any report leaves no copy, no temporary file, and the old target as it was.
TEST_F(CopyFileTest, AStoppedCopyLeavesTheOldTargetAndNoTemporaryFile) {
  const std::string contents = RandomBytes((20 << 20) + 3);
  WriteBytes(Host("src/big.bin"), contents);
  struct Case {
    const char* why;
    bool targetExists;
    int stopAt;  // the report that answers stop: 1 the first, -1 the last one
  } cases[] = {
      {"stopped after the first piece, over a file", true, 1},
      {"stopped after the first piece, no file yet", false, 1},
      {"stopped when the copy was complete", true, -1},
  };
  for (const auto& c : cases) {
    ::unlink(Host("dst/big.bin").c_str());
    if (c.targetExists) {
      WriteBytes(Host("dst/big.bin"), "old target");
      // The old target gets a last-write time far in the past, so that rewriting it, even with the
      // same bytes, would show in the check below.
      const struct timespec times[2] = {{1000, 0}, {1500000000, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, Host("dst/big.bin").c_str(), times, 0), 0);
    }
    int reports = 0;
    const auto copy = platform_.PrepareCopy(
        "C:\\src\\big.bin", "C:\\dst\\big.bin", [&](std::uint64_t done, std::uint64_t total) {
          ++reports;
          // With stopAt 1 the first report compares 1 < 1 and answers stop. With -1 the answer
          // stays true while bytes are left and turns false at the report where done equals total,
          // so the stop comes when everything has been copied.
          return c.stopAt == -1 ? done < total : reports < c.stopAt;
        });
    // A stop shows as a null result, so there is nothing to commit.
    EXPECT_FALSE(copy) << c.why;
    if (c.stopAt == -1) {
      EXPECT_GE(reports, 3) << c.why;
    } else {
      // Exactly this many: once the callback has answered stop, it must not be called again.
      EXPECT_EQ(reports, c.stopAt) << c.why;
    }
    if (c.targetExists) {
      EXPECT_EQ(ReadBytes(Host("dst/big.bin")), "old target") << c.why;
      EXPECT_EQ(StatOf(Host("dst/big.bin")).st_mtim.tv_sec, 1500000000) << c.why;
      EXPECT_EQ(FolderNames(Host("dst")), std::vector<std::string>{"big.bin"}) << c.why;
    } else {
      EXPECT_EQ(FolderNames(Host("dst")), std::vector<std::string>{}) << c.why;
    }
  }
}

// A source rewritten in place while it is copied gives no copy, whatever its size afterwards:
// the bytes read before and after the change are no one version of the file.
TEST_F(CopyFileTest, ASourceRewrittenDuringTheCopyIsNotCopied) {
  const std::string contents = RandomBytes((20 << 20) + 3);
  struct Case {
    const char* why;
    std::size_t newSize;  // the source is written over from its start with this many new bytes
  } cases[] = {
      {"same size, new bytes", contents.size()},
      {"grown", contents.size() + 4096},
  };
  for (const auto& c : cases) {
    const std::string source = Host("src/big.bin");
    WriteBytes(source, contents);
    // With the source's time put far in the past, the rewrite below is sure to change it, however
    // coarse the file system's clock. In the case of equal size the time is the only one of the
    // two that differs.
    const struct timespec sourceTimes[2] = {{1000, 0}, {1400000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), sourceTimes, 0), 0);
    WriteBytes(Host("dst/big.bin"), "old target");
    const struct timespec targetTimes[2] = {{1000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host("dst/big.bin").c_str(), targetTimes, 0), 0);

    int reports = 0;
    const auto copy = platform_.PrepareCopy(
        "C:\\src\\big.bin", "C:\\dst\\big.bin", [&](std::uint64_t, std::uint64_t) {
          // Rewrites the source just once, at the first report, while the copy is under way. The
          // new bytes cover the file from its start: 20971523 in the first case, 20975619 in the
          // second.
          if (++reports == 1) {
            const int fd = ::open(source.c_str(), O_WRONLY | O_CLOEXEC);  // no truncation
            const std::string fresh(c.newSize, 'z');
            EXPECT_EQ(::pwrite(fd, fresh.data(), fresh.size(), 0),
                      static_cast<ssize_t>(fresh.size()));
            ::close(fd);
          }
          // The callback never asks to stop, so a missing copy can only be the platform's own
          // refusal.
          return true;
        });
    EXPECT_GE(reports, 1) << c.why;
    // The refusal must come from PrepareCopy itself, before there is anything to commit.
    EXPECT_FALSE(copy) << c.why;
    EXPECT_EQ(ReadBytes(Host("dst/big.bin")), "old target") << c.why;
    EXPECT_EQ(StatOf(Host("dst/big.bin")).st_mtim.tv_sec, 1500000000) << c.why;
    EXPECT_EQ(FolderNames(Host("dst")), std::vector<std::string>{"big.bin"}) << c.why;
  }
}

TEST_F(CopyFileTest, PermissionFailuresLeaveTheOldTarget) {
  WriteBytes(Host("src/secret.txt"), "secret", 0000);
  WriteBytes(Host("src/good.txt"), "new");
  WriteBytes(Host("dst/target.txt"), "old target");
  // Done after the files are written and before the tree is given away. Without write permission
  // on the folder no entry can be made or replaced in it, whatever the mode of target.txt itself.
  ASSERT_EQ(::chmod(Host("dst").c_str(), 0555), 0);
  posixtest::GiveToUnprivilegedUser(root_.Path());
  // Root is not held back by permission bits, so both copies are tried as an ordinary user. What
  // went wrong comes back as text, and the empty string means that both were refused.
  EXPECT_EQ(posixtest::RunUnprivileged([&]() -> std::string {
              std::string failures;
              if (platform_.CopyFile("C:\\src\\secret.txt", "C:\\dst\\target.txt"))
                failures += "copied an unreadable source; ";
              if (platform_.CopyFile("C:\\src\\good.txt", "C:\\dst\\target.txt"))
                failures += "copied into a folder without write permission; ";
              return failures;
            }),
            "");
  ::chmod(Host("dst").c_str(), 0755);
  EXPECT_EQ(ReadBytes(Host("dst/target.txt")), "old target");
  EXPECT_EQ(FolderNames(Host("dst")), std::vector<std::string>{"target.txt"});
}

TEST(CopyFileSource, ASourceThatGivesFewerBytesThanItsSizeIsNotCopied) {
  // A file of the kernel's says 4096 bytes but reads as a few: as a file that shrank while it
  // was read, it must give no copy, not one padded with zero bytes.
  const std::string source = "/sys/kernel/uevent_seqnum";
  struct stat st {};
  ASSERT_EQ(::stat(source.c_str(), &st), 0);
  // Makes sure the file still behaves as the test needs: its stated size must exceed what a read
  // gives. Otherwise the refusal below would prove nothing.
  ASSERT_GT(st.st_size, static_cast<off_t>(ReadBytes(source).value_or("").size()));
  posixtest::TempFolder folder;
  WriteBytes(folder / "target", "old target");
  PosixPlatform platform({{'C', folder.Path(), DRIVE_FIXED}, {'S', "/sys", DRIVE_FIXED}});
  EXPECT_FALSE(platform.CopyFile("S:\\kernel\\uevent_seqnum", "C:\\target"));
  EXPECT_EQ(ReadBytes(folder / "target"), "old target");
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"target"});
}

TEST_F(CopyFileTest, ATargetChangedAfterItsCheckIsNotReplaced) {
  WriteBytes(Host("src/f.txt"), "new contents");
  // Each case changes one thing and keeps the other. The first moves the time by 100 seconds with
  // the same bytes; the second grows the file from 10 to 18 bytes and puts the old time back.
  const struct Case {
    const char* what;
    std::string bytes;        // the target's contents after the change
    std::int64_t seconds;     // and its last-write time
  } cases[] = {
      {"only its last-write time", "old target", 1500000100},
      {"only its size", "old target, longer", 1500000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Host("dst/f.txt"), "old target");
    SetLastWrite(Host("dst/f.txt"), 1500000000);
    // The order matters: the target's details are read, the copy is prepared and told of them, and
    // only then is the target changed. Commit has to compare the target as it is now with these
    // details.
    SearchRec checked;
    ASSERT_TRUE(platform_.GetFileDetails("C:\\dst\\f.txt", checked));
    auto copy = platform_.PrepareCopy("C:\\src\\f.txt", "C:\\dst\\f.txt", {});
    ASSERT_NE(copy, nullptr);
    copy->SetCheckedTarget(CheckedTarget{true, checked.Size, checked.Time});
    WriteBytes(Host("dst/f.txt"), c.bytes);
    // Has to follow the write, which would otherwise leave the current time and make the size-only
    // case differ in both.
    SetLastWrite(Host("dst/f.txt"), c.seconds);
    EXPECT_FALSE(copy->Commit());
    EXPECT_EQ(platform_.LastCopyFailure().cause, CopyFailureCause::TargetChanged);
    // The changed contents must survive, not the earlier ones: what someone wrote after the check
    // is not to be lost.
    EXPECT_EQ(ReadBytes(Host("dst/f.txt")), c.bytes);
    EXPECT_EQ(FolderNames(Host("dst")), std::vector<std::string>{"f.txt"});
  }
}

TEST_F(CopyFileTest, CopyOntoItselfKeepsTheFile) {
  WriteBytes(Host("src/same.txt"), "only copy");
  ASSERT_EQ(::symlink("same.txt", Host("src/alias.txt").c_str()), 0);
  // Three spellings of one file: the same path, one with a small drive letter and a doubled
  // separator, and a symbolic link. Comparing the paths as text would catch only the first.
  for (const char* target : {"C:\\src\\same.txt", "c:\\src\\\\same.txt", "C:\\src\\alias.txt"}) {
    EXPECT_FALSE(platform_.CopyFile("C:\\src\\same.txt", target)) << target;
    EXPECT_EQ(ReadBytes(Host("src/same.txt")), "only copy") << target;
  }
  EXPECT_EQ(NameSet(Host("src")), (std::set<std::string>{"same.txt", "alias.txt"}));
}

// --- temporary files, reading, deleting ------------------------------------------------------

TEST_F(PosixPlatformTest, TemporaryFilesAreNewPrivateAndNamedByThePrefix) {
  ASSERT_EQ(::mkdir(Host("tmp").c_str(), 0777), 0);
  // With no umask the mode asked for at creation is the mode the file gets, so the 0600 checked
  // below is the platform's own doing.
  const mode_t oldMask = ::umask(0);
  std::set<std::string> made;
  for (int i = 0; i < 20; ++i) {
    const std::string path = platform_.GetTempFileName("C:\\tmp\\", "Tdl");
    ASSERT_EQ(path.substr(0, 10), "C:\\tmp\\Tdl") << path;
    // Cuts off the 10 characters of C:\tmp\Tdl in front and the 4 of .tmp behind: a path of 20
    // characters leaves 6 digits.
    const std::string digits = path.substr(10, path.size() - 14);
    EXPECT_FALSE(digits.empty());
    EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), ::isxdigit)) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
    const auto host = platform_.HostPath(path);
    ASSERT_TRUE(host);
    const struct stat st = StatOf(*host);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
    EXPECT_EQ(st.st_size, 0);
    EXPECT_TRUE(made.insert(path).second) << "made twice: " << path;
  }
  ::umask(oldMask);
  // The folder may also be given without its closing backslash. This call makes a file too, the
  // 21st in the count at the end.
  EXPECT_EQ(platform_.GetTempFileName("C:\\tmp", "Tdl").substr(0, 10), "C:\\tmp\\Tdl");
  // An empty result means that no file was made: for a missing folder, a path that leaves the
  // drive, and a prefix with a separator of either kind, which could lead to another folder.
  EXPECT_EQ(platform_.GetTempFileName("C:\\missing\\", "Tdl"), "");
  EXPECT_EQ(platform_.GetTempFileName("C:\\..\\", "Tdl"), "");
  EXPECT_EQ(platform_.GetTempFileName("C:\\tmp\\", "../x"), "");
  EXPECT_EQ(platform_.GetTempFileName("C:\\tmp\\", "a\\b"), "");
  EXPECT_EQ(FolderNames(Host("tmp")).size(), 21u);
}

TEST_F(PosixPlatformTest, TempPathIsTheTemporaryFolderOnItsDrive) {
  ASSERT_EQ(::mkdir(Host("my tmp").c_str(), 0700), 0);
  // One folder whose host name holds a backslash. A drive path cannot show it as such, since it
  // would read as a separator, so the bytes EF 81 9C (U+F05C) stand in its place.
  ASSERT_EQ(::mkdir(Host("my tmp/a\\b").c_str(), 0700), 0);
  struct Case {
    std::optional<std::string> tmpdir;
    std::string expected;
  } cases[] = {
      {Host("my tmp"), "C:\\my tmp\\"},
      {Host("my tmp/"), "C:\\my tmp\\"},
      {Host("my tmp/a\\b"), "C:\\my tmp\\a\xEF\x81\x9C" "b\\"},
      {Host("my tmp/./"), "C:\\my tmp\\"},
      {std::string("/"), ""},  // not on any drive of this table
  };
  for (const auto& c : cases) {
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    EXPECT_EQ(platform_.GetTempPath(), c.expected) << c.tmpdir.value_or("(unset)");
  }
  // With TMPDIR unset the answer falls back to /tmp. That needs a table in which /tmp lies on a
  // drive, so C: covers the whole file system here.
  ScopedEnv tmpdir("TMPDIR", std::nullopt);
  PosixPlatform whole({{'C', "/", DRIVE_FIXED}});
  // /tmp may itself be a symbolic link, so the expected path is built from where it really leads.
  // realpath allocates the result, which is freed below.
  char* real = ::realpath("/tmp", nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(whole.GetTempPath(), *whole.DrivePath(real) + "\\");
  std::free(real);
}

TEST_F(PosixPlatformTest, WholeFilesAreReadAsRawBytes) {
  // The length is given because the text holds a zero byte, where a plain C string would end. The
  // 17 bytes are the 16 written out and the literal's closing zero, so the file has 100017 bytes.
  const std::string contents = std::string("line\r\nzero\0byte\xFF", 17) + RandomBytes(100000);
  WriteBytes(Host("data.bin"), contents);
  WriteBytes(Host("empty"), "");
  ASSERT_EQ(::mkdir(Host("folder").c_str(), 0755), 0);
  // Opening a pipe for reading normally waits for a writer, and none comes here: a platform that
  // did so would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(Host("pipe").c_str(), 0644), 0);
  struct Case {
    const char* path;
    ReadResult result;
    std::string bytes;
  } cases[] = {
      {"C:\\data.bin", ReadResult::Ok, contents},
      {"c:\\empty", ReadResult::Ok, ""},
      {"C:\\missing", ReadResult::CannotOpen, "untouched"},
      {"C:\\folder", ReadResult::CannotOpen, "untouched"},
      {"C:\\pipe", ReadResult::CannotOpen, "untouched"},
      {"C:\\..\\data.bin", ReadResult::CannotOpen, "untouched"},
  };
  for (const auto& c : cases) {
    // Filled beforehand to tell two outcomes apart: a failed read leaves the string alone, while
    // reading an empty file clears it.
    std::string bytes = "untouched";
    EXPECT_EQ(platform_.ReadWholeFile(c.path, bytes), c.result) << c.path;
    EXPECT_EQ(bytes, c.bytes) << c.path;
  }
}

TEST_F(PosixPlatformTest, DeleteRemovesOneFile) {
  WriteBytes(Host("doomed.txt"), "x");
  WriteBytes(Host("kept.txt"), "x");
  ASSERT_EQ(::mkdir(Host("folder").c_str(), 0755), 0);
  EXPECT_TRUE(platform_.DeleteFile("C:\\doomed.txt"));
  EXPECT_FALSE(Exists(Host("doomed.txt")));
  EXPECT_FALSE(platform_.DeleteFile("C:\\doomed.txt"));
  EXPECT_FALSE(platform_.DeleteFile("C:\\folder"));
  // Refused although the path would lead to a file on the drive: a path with .. in it is not
  // followed, and kept.txt must still be there below.
  EXPECT_FALSE(platform_.DeleteFile("C:\\folder\\..\\kept.txt"));
  EXPECT_EQ(NameSet(root_.Path()), (std::set<std::string>{"kept.txt", "folder"}));
}

// --- trash ------------------------------------------------------------------------------------

// GIO reads HOME and XDG_DATA_HOME once per process: one home for every trash test, set before
// the first of them uses GIO. The files to trash live in it too, on the same file system.
class TrashTest : public ::testing::Test {
 protected:
  // The members are set up in the order of their declaration, and each one uses the one before it,
  // so that order must stay.
  TrashTest()
      : home_(TrashTestHome()), drive_(home_ + "/drive"), platform_({{'C', drive_, DRIVE_FIXED}}) {}
  // The trash keeps the files themselves here and, beside them, one .trashinfo file for each that
  // says where it came from.
  std::string TrashFiles() const { return home_ + "/data/Trash/files"; }
  std::string TrashInfo() const { return home_ + "/data/Trash/info"; }

  std::string home_;
  std::string drive_;
  PosixPlatform platform_;
};

TEST_F(TrashTest, TrashedFilesCanBeRestored) {
  struct Case {
    std::string name;     // host name
    std::string escaped;  // as the info file writes the end of the path
  } cases[] = {
      {"victim.txt", "/victim.txt"},
      {"bad\xFF name.txt", "/bad%FF%20name.txt"},
      {"back\\slash", "/back%5Cslash"},
  };
  for (const auto& c : cases) {
    WriteBytes(drive_ + "/" + c.name, "trash me " + c.name);
    std::string shown = c.name;
    // The platform is given the name as a drive path shows it, with U+F05C for the backslash. On
    // the disk and in the trash the file keeps its real name.
    if (shown.find('\\') != std::string::npos) shown.replace(shown.find('\\'), 1, "\xEF\x81\x9C");
    ASSERT_TRUE(platform_.MoveToRecycleBin("C:\\" + shown)) << c.name;
    EXPECT_FALSE(Exists(drive_ + "/" + c.name)) << c.name;
    // Expects the file under its own name. The trash is shared by these tests, so a name used here
    // must not be trashed by another one.
    EXPECT_EQ(ReadBytes(TrashFiles() + "/" + c.name), "trash me " + c.name);
    const auto info = ReadBytes(TrashInfo() + "/" + c.name + ".trashinfo");
    ASSERT_TRUE(info) << c.name;
    EXPECT_NE(info->find("[Trash Info]"), std::string::npos) << *info;
    EXPECT_NE(info->find("DeletionDate="), std::string::npos) << *info;
    const std::size_t pathAt = info->find("Path=");
    ASSERT_NE(pathAt, std::string::npos) << *info;
    // Takes the text after "Path=", which is 5 characters long, up to the end of the line. With
    // Path= at 13 and the line's end at 40 that is 22 characters from 18.
    const std::string path = info->substr(pathAt + 5, info->find('\n', pathAt) - pathAt - 5);
    // Only the end is compared, as the part before it depends on where the test home lies. Bytes
    // outside plain text are percent-escaped: FF becomes %FF and a space %20.
    EXPECT_EQ(path.substr(path.size() - c.escaped.size()), c.escaped) << *info;
  }
}

TEST_F(TrashTest, NothingMovesWhenTheFileCannotBeTrashed) {
  TrashTestHome();
  // Earlier tests may have left files in the shared trash, so the folder is compared with its own
  // earlier state and not with an empty one.
  const auto before = FolderNames(TrashFiles());
  EXPECT_FALSE(platform_.MoveToRecycleBin("C:\\no such file.txt"));
  EXPECT_FALSE(platform_.MoveToRecycleBin("C:\\..\\drive\\x"));
  EXPECT_FALSE(platform_.MoveToRecycleBin("Q:\\x"));
  EXPECT_EQ(FolderNames(TrashFiles()), before);
}

}  // namespace
}  // namespace tandrel
