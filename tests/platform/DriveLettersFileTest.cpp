// SPDX-License-Identifier: GPL-3.0-or-later
// The drive letters file as a Linux file: a file that is not ours is kept aside, never
// overwritten; a symbolic link stays a link and is written through only to a file of ours; what
// cannot be read is left alone. The letters are given in every case.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "PosixTestSupport.h"
#include "platform/posix/volumes/DriveLetters.h"

namespace tandrel {
namespace {

using posixtest::FolderNames;
using posixtest::ReadBytes;
using posixtest::TempFolder;
using posixtest::WriteBytes;

// The first line marks the file as ours. E is taken by another volume, so D is still the first
// free letter for a new one.
const std::string kOurs = "Tandrel drive letters 1\nE\t5\tuuid old\n";
const std::string kNotOurs = "root:x:0:0:root:/root:/bin/bash\n";

// What stands at a path, in a form that can be compared before and after the call. The inode tells
// a file left in place from one replaced by another with equal bytes.
struct FileState {
  bool exists = false;
  bool link = false;
  ino_t inode = 0;
  std::optional<std::string> bytes;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
  FileState state;
  // lstat looks at the link itself and not at what it points to, so a replaced link shows up as a
  // change. A path with nothing there gives the default state, and two such states compare equal.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return state;
  state.exists = true;
  state.link = S_ISLNK(st.st_mode);
  state.inode = st.st_ino;
  // Only regular files are read: opening a named pipe that has no writer would block the test.
  if (!state.link && S_ISREG(st.st_mode)) state.bytes = ReadBytes(path);
  return state;
}

TEST(DriveLettersFile, WhatIsNotOursIsNeverOverwrittenAndALinkStaysALink) {
  // Written: the letters land in the file, or in the link's target. KeptAside: the old file is
  // renamed and a new one takes its place. LeftAlone: nothing on disk changes.
  enum class Then { Written, KeptAside, LeftAlone };
  struct Case {
    const char* name;
    std::function<void(const std::string& file, const std::string& elsewhere)> make;
    Then then;
    const char* said;  // part of the notice; empty when nothing is said
  };
  const Case cases[] = {
      {"a file of ours", [](auto& file, auto&) { WriteBytes(file, kOurs); }, Then::Written, ""},
      {"a file whose first line is not ours",
       [](auto& file, auto&) { WriteBytes(file, kNotOurs); }, Then::KeptAside, "kept as"},
      {"a link to a file of ours",
       [](auto& file, auto& elsewhere) {
         WriteBytes(elsewhere + "/drives", kOurs);
         ASSERT_EQ(::symlink((elsewhere + "/drives").c_str(), file.c_str()), 0);
       },
       Then::Written, ""},
      {"a link to no file yet",
       [](auto& file, auto& elsewhere) {
         // symlink doesn't need its target to exist, so this link dangles until the letters are
         // written through it.
         ASSERT_EQ(::symlink((elsewhere + "/drives").c_str(), file.c_str()), 0);
       },
       Then::Written, ""},
      {"a link to a file that is not ours",
       [](auto& file, auto& elsewhere) {
         WriteBytes(elsewhere + "/drives", kNotOurs);
         ASSERT_EQ(::symlink((elsewhere + "/drives").c_str(), file.c_str()), 0);
       },
       Then::LeftAlone, "left alone"},
      {"a link to an empty file",
       [](auto& file, auto& elsewhere) {
         // An empty target lacks our first line and so counts as not ours, unlike a target that
         // doesn't exist yet.
         WriteBytes(elsewhere + "/drives", "");
         ASSERT_EQ(::symlink((elsewhere + "/drives").c_str(), file.c_str()), 0);
       },
       Then::LeftAlone, "left alone"},
      {"a named pipe", [](auto& file, auto&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       Then::LeftAlone, "not a regular file"},
      {"a link to a device", [](auto& file, auto&) {
         ASSERT_EQ(::symlink("/dev/null", file.c_str()), 0);
       },
       Then::LeftAlone, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder config;
    const std::string file = DriveLettersFilePath(config.Path());
    const std::string folder = config / "Quorrin";
    const std::string elsewhere = config / "dotfiles";
    // Both folders must exist before make runs, as it puts its entries straight into them.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    c.make(file, elsewhere);
    const FileState fileBefore = StateOf(file);
    const FileState targetBefore = StateOf(elsewhere + "/drives");

    std::string notice;
    // D comes out whether the old text is used, where only E is held, or the file counts as empty.
    const std::vector<char> letters = AssignLettersInFile(file, {"uuid new"}, 10, &notice);
    EXPECT_EQ(letters, std::vector<char>{'D'}) << "the letters are given in every case";
    if (*c.said) {
      EXPECT_NE(notice.find(c.said), std::string::npos) << notice;
    } else {
      EXPECT_EQ(notice, "");
    }

    const FileState fileAfter = StateOf(file);
    EXPECT_EQ(fileAfter.link, fileBefore.link) << "a link stays a link, a file a file";
    switch (c.then) {
      case Then::Written: {
        // Through a link the text must arrive in the target, not in a new file put where the link
        // was.
        const std::string holder = fileBefore.link ? elsewhere + "/drives" : file;
        const std::optional<std::string> text = ReadBytes(holder);
        ASSERT_TRUE(text);
        EXPECT_TRUE(IsLettersText(*text)) << *text;
        EXPECT_NE(text->find("uuid new"), std::string::npos) << *text;
        if (fileBefore.link) {
          // Same inode and still a link. The state of a link holds no bytes, so the changed target
          // doesn't disturb this comparison.
          EXPECT_EQ(fileAfter, fileBefore);
        }
        break;
      }
      case Then::KeptAside: {
        const std::vector<std::string> names = FolderNames(folder);
        ASSERT_EQ(names.size(), 2u);
        // Of the two names, the one that isn't the letters file is the file kept aside, whichever
        // comes first.
        const std::string aside =
            folder + "/" + (names[0] == "Tandrel.drives" ? names[1] : names[0]);
        // rfind from position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(aside.rfind(file + ".bad-", 0), 0u) << aside;
        EXPECT_NE(notice.find(aside), std::string::npos) << notice;
        EXPECT_EQ(ReadBytes(aside), kNotOurs);
        EXPECT_EQ(StateOf(aside).inode, fileBefore.inode) << "renamed, not copied";
        EXPECT_TRUE(IsLettersText(ReadBytes(file).value_or("")));
        break;
      }
      case Then::LeftAlone:
        EXPECT_EQ(fileAfter, fileBefore);
        // The link's own state says nothing of its target, so the target is compared separately.
        // For the pipe and the device there is no such file, and two default states are equal.
        EXPECT_EQ(StateOf(elsewhere + "/drives"), targetBefore);
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"Tandrel.drives"});
        break;
    }
    // At most the target itself, drives, may be here; a second name would be a leftover from
    // writing through the link.
    EXPECT_LE(FolderNames(elsewhere).size(), 1u) << "no temporary file is left";
  }
}

}  // namespace
}  // namespace tandrel
