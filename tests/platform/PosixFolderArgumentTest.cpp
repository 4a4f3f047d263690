// SPDX-License-Identifier: GPL-3.0-or-later
// Folders named on the command line, as drive paths or host paths, on real folders.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "PosixTestSupport.h"

namespace tandrel {
namespace {

using posixtest::TempFolder;
using Outcome = PosixPlatform::FolderArgument::Outcome;

// Drive C: is <temp>/c, drive D: is the folder mnt inside it; <temp>/outside is on no drive.
class FolderArgumentTest : public ::testing::Test {
 protected:
  // D: lies inside C:, so a folder under mnt could be named on either drive. The platform gets its
  // table before the folders exist; they are made in the body, parents before children.
  FolderArgumentTest()
      : platform_({{'C', temp_ / "c", DRIVE_FIXED}, {'D', temp_ / "c/mnt", DRIVE_REMOVABLE}}) {
    for (const char* folder : {"c", "c/a", "c/a/b", "c/.hid", "c/.hid/in", "c/mnt", "c/mnt/x",
                               "c/back\\slash", "outside"})
        ::mkdir((temp_ / folder).c_str(), 0755);
    posixtest::WriteBytes(temp_ / "c/file.txt", "text");
    EXPECT_EQ(::symlink("a/b", (temp_ / "c/link").c_str()), 0);
    // getcwd allocates the buffer itself when given none, and the pointer frees it.
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    oldCwd_ = cwd.get();
    // Relative arguments start from the top of drive C:. The working folder belongs to the whole
    // process, so the destructor puts it back, which happens before temp_ is destroyed.
    EXPECT_EQ(::chdir((temp_ / "c").c_str()), 0);
  }
  ~FolderArgumentTest() override { EXPECT_EQ(::chdir(oldCwd_.c_str()), 0); }

  TempFolder temp_;
  PosixPlatform platform_;
  std::string oldCwd_;
};

TEST_F(FolderArgumentTest, DrivePathsAndHostPathsBecomeTheFoldersDrivePath) {
  struct Case {
    std::string argument;
    Outcome outcome;
    std::string drivePath;
  };
  const std::string t = temp_.Path();
  const std::vector<Case> cases = {
      {"C:\\a\\b", Outcome::Folder, "C:\\a\\b\\"},
      {"c:\\a\\\\b\\", Outcome::Folder, "C:\\a\\b\\"},
      {"C:", Outcome::Folder, "C:\\"},
      {"d:\\x", Outcome::Folder, "D:\\x\\"},
      {"C:\\.hid\\in\\", Outcome::Folder, "C:\\.hid\\in\\"},
      {"C:\\a\\..\\a", Outcome::NotAFolder, ""},
      {"C:\\file.txt", Outcome::NotAFolder, ""},
      {"C:\\missing\\", Outcome::NotAFolder, ""},
      {"C:\\A\\", Outcome::NotAFolder, ""},
      {"Q:\\", Outcome::NoDrive, ""},
      {t + "/c/a/b", Outcome::Folder, "C:\\a\\b\\"},
      {t + "/c/a/b/", Outcome::Folder, "C:\\a\\b\\"},
      {t + "/c", Outcome::Folder, "C:\\"},
      {t + "/c/link", Outcome::Folder, "C:\\a\\b\\"},
      {"a/b", Outcome::Folder, "C:\\a\\b\\"},
      {".", Outcome::Folder, "C:\\"},
      {"./a/../.hid/in", Outcome::Folder, "C:\\.hid\\in\\"},
      {"mnt/x", Outcome::Folder, "D:\\x\\"},
      {t + "/c/mnt", Outcome::Folder, "D:\\"},
      {"back\\slash", Outcome::Folder, "C:\\back\xEF\x81\x9Cslash\\"},
      {t + "/outside", Outcome::NoDrive, ""},
      {"..", Outcome::NoDrive, ""},
      {"file.txt", Outcome::NotAFolder, ""},
      {"missing", Outcome::NotAFolder, ""},
      {"C:a", Outcome::NotAFolder, ""},
      {"", Outcome::NotAFolder, ""},
  };
  for (const Case& c : cases) {
    const PosixPlatform::FolderArgument got = platform_.ResolveFolderArgument(c.argument);
    EXPECT_EQ(got.outcome, c.outcome) << c.argument;
    EXPECT_EQ(got.drivePath, c.drivePath) << c.argument;
  }
}

// A real folder whose path is longer than the system takes: made one level at a time from an
// open folder. Returns its path.
std::string MakeTooDeepFolder(const std::string& under) {
  const std::string level(200, 'x');
  std::string path = under;
  int fd = ::open(under.c_str(), O_RDONLY | O_DIRECTORY);
  // Each level adds 201 bytes. With a PATH_MAX of 4096 and a start of 30 bytes, 20 levels give
  // 4050 and the 21st gives 4251, which ends the loop.
  while (path.size() <= PATH_MAX) {
    // Made relative to the open folder, because the system would refuse the full path as too long.
    EXPECT_EQ(::mkdirat(fd, level.c_str(), 0755), 0);
    const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    path += "/" + level;
  }
  ::close(fd);
  return path;
}

// Removes what MakeTooDeepFolder made, from the deepest level up, by folders held open.
void RemoveTooDeepFolder(const std::string& under) {
  const std::string level(200, 'x');
  std::vector<int> fds{::open(under.c_str(), O_RDONLY | O_DIRECTORY)};
  // Goes down until no further level opens. The failed open leaves -1 at the end of the list,
  // which is dropped before the way back up.
  while (fds.back() >= 0)
    fds.push_back(::openat(fds.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
  fds.pop_back();
  // The deepest folder has no level below it, so its unlinkat finds nothing to remove. From then
  // on each folder removes the child that has just been emptied.
  for (; !fds.empty(); fds.pop_back()) {
    ::unlinkat(fds.back(), level.c_str(), AT_REMOVEDIR);
    ::close(fds.back());
  }
}

TEST_F(FolderArgumentTest, WhatIsNoFolderSaysWhy) {
  const std::string tooDeep = MakeTooDeepFolder(temp_ / "c");
  // A link to itself can never be resolved, which gives ELOOP.
  EXPECT_EQ(::symlink("loop", (temp_ / "c/loop").c_str()), 0);
  struct Case {
    std::string argument;
    int error;  // 0: there, but no folder
  };
  // An error of 0 also covers file.txt/in, where a file stands in the place of a folder on the
  // way.
  const std::vector<Case> cases = {
      {"file.txt", 0},          {"C:\\file.txt", 0},    {"file.txt/in", 0},
      {"missing", ENOENT},      {"C:\\missing\\", ENOENT}, {tooDeep, ENAMETOOLONG},
      {"loop", ELOOP},
  };
  for (const Case& c : cases) {
    const PosixPlatform::FolderArgument got = platform_.ResolveFolderArgument(c.argument);
    EXPECT_EQ(got.outcome, Outcome::NotAFolder) << c.argument;
    EXPECT_EQ(got.error, c.error) << c.argument;
  }
  RemoveTooDeepFolder(temp_ / "c");
}

TEST_F(FolderArgumentTest, TheDrivePathOfAFolderLeadsBackToIt) {
  for (const char* argument : {"a/b", "back\\slash", "mnt/x"}) {
    const PosixPlatform::FolderArgument got = platform_.ResolveFolderArgument(argument);
    ASSERT_EQ(got.outcome, Outcome::Folder) << argument;
    // The drive path's closing backslash comes back as a slash, hence the one added here. The
    // arguments hold no links, as a resolved link would lead back to its target's path instead.
    EXPECT_EQ(platform_.HostPath(got.drivePath), temp_ / "c/" + argument + "/");
  }
}

}  // namespace
}  // namespace tandrel
