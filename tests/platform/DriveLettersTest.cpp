// SPDX-License-Identifier: GPL-3.0-or-later
// Drive letters that stay with their volumes, and the file that remembers them.
#include <sys/stat.h>


#include "PosixTestSupport.h"
#include "platform/posix/volumes/DriveLetters.h"

namespace tandrel {
namespace {

using posixtest::TempFolder;

std::string Letters(const std::vector<char>& letters) {
  std::string out;
  for (char c : letters) out += c ? c : '-';
  return out;
}

TEST(DriveLetters, AVolumeKeepsItsLetterWhenAnotherGoes) {
  std::vector<RememberedLetter> remembered;
  // Three sticks mounted in the order X, A, B.
  EXPECT_EQ(Letters(AssignLetters({"uuid X", "uuid A", "uuid B"}, remembered, 100)), "DEF");
  // X is unplugged: A and B keep E: and F:, and D: is X's still.
  EXPECT_EQ(Letters(AssignLetters({"uuid A", "uuid B"}, remembered, 200)), "EF");
  // A new stick takes the first letter no remembered volume holds.
  EXPECT_EQ(Letters(AssignLetters({"uuid B", "uuid N"}, remembered, 300)), "FG");
  // X comes back, in another place of the mount table: its own letter.
  EXPECT_EQ(Letters(AssignLetters({"uuid N", "uuid X", "uuid A"}, remembered, 400)), "GDE");
  ASSERT_EQ(remembered.size(), 4u);
  EXPECT_EQ(remembered[0], (RememberedLetter{'D', "uuid X", 400}));
  EXPECT_EQ(remembered[2], (RememberedLetter{'F', "uuid B", 300}));
}

TEST(DriveLetters, WhenEveryLetterIsHeldTheOneSeenLongestAgoIsGivenAgain) {
  std::vector<RememberedLetter> remembered;
  for (char c = 'D'; c <= 'Z'; ++c)
    remembered.push_back({c, std::string("old ") + c, c == 'K' ? 5 : c == 'Q' ? 7 : 50});
  // All absent: the new volume takes K:, seen longest ago; the next one Q:.
  EXPECT_EQ(Letters(AssignLetters({"new 1"}, remembered, 60)), "K");
  EXPECT_EQ(Letters(AssignLetters({"new 1", "new 2"}, remembered, 70)), "KQ");
  EXPECT_EQ(remembered.size(), 23u);
  // 23 volumes present take every letter; the 24th gets none.
  std::vector<std::string> present;
  for (int i = 0; i < 24; ++i) present.push_back("vol " + std::to_string(i));
  std::vector<RememberedLetter> none;
  const auto letters = AssignLetters(present, none, 1);
  EXPECT_EQ(letters[22], 'Z');
  EXPECT_EQ(letters[23], '\0');
  // A volume known by a mount that is gone for good gives its letter up before any other.
  remembered[3].Identity = "this mount boot b1 mount 77";
  remembered[3].LastSeen = 65;
  const char gone = remembered[3].Letter;
  EXPECT_EQ(AssignLetters({"new 3"}, remembered, 80), std::vector<char>{gone});
  EXPECT_EQ(remembered.size(), 23u);
  // A volume named twice is given one letter.
  std::vector<RememberedLetter> fresh;
  EXPECT_EQ(Letters(AssignLetters({"a", "a", "b"}, fresh, 1)), "D-E");
}

TEST(DriveLetters, TheFileTextRoundTripsAnyIdentity) {
  const std::vector<RememberedLetter> letters = {
      {'D', "uuid 1234-ABCD", 1700000000},
      {'E', "mount point /media/a\tb\nc\\d", 5},
      {'Z', "source fuse.sshfs me@host:/x y", -1},
  };
  const std::string text = SerializeLetters(letters);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Tandrel drive letters 1");
  EXPECT_EQ(ParseLetters(text), letters);
  // Lines that cannot be read, and second claims, are left out; a text of another kind is empty.
  const std::string damaged =
      "Tandrel drive letters 1\n"
      "D\t1\tuuid one\n"
      "C\t1\tthe root\n"
      "E\tx\tuuid two\n"
      "F\t1\n"
      "G\t1\tbad\\q\n"
      "D\t2\tuuid three\n"
      "H\t2\tuuid one\n"
      "I\t3\tuuid four";
  EXPECT_EQ(ParseLetters(damaged),
            (std::vector<RememberedLetter>{{'D', "uuid one", 1}, {'I', "uuid four", 3}}));
  EXPECT_TRUE(ParseLetters("something else\nD\t1\tuuid one\n").empty());
}

TEST(DriveLetters, TheFileRemembersAcrossRuns) {
  TempFolder config;
  const std::string path = DriveLettersFilePath(config.Path());
  EXPECT_EQ(path, config / "Quorrin/Tandrel.drives");
  // Nothing to remember: no file and no folder made.
  EXPECT_EQ(Letters(AssignLettersInFile(path, {}, 1)), "");
  struct stat st;
  EXPECT_NE(::stat((config / "Quorrin").c_str(), &st), 0);

  EXPECT_EQ(Letters(AssignLettersInFile(path, {"uuid X", "uuid A", "uuid B"}, 10)), "DEF");
  EXPECT_EQ(Letters(AssignLettersInFile(path, {"uuid A", "uuid B"}, 20)), "EF");
  EXPECT_EQ(Letters(AssignLettersInFile(path, {"uuid B", "uuid X"}, 30)), "FD");
  EXPECT_EQ(posixtest::ReadBytes(path),
            "Tandrel drive letters 1\nD\t30\tuuid X\nE\t20\tuuid A\nF\t30\tuuid B\n");
  // No temporary file is left beside it.
  EXPECT_EQ(posixtest::FolderNames(config / "Quorrin"),
            std::vector<std::string>{"Tandrel.drives"});
  // A file that is not ours counts as empty and is replaced by one that is.
  posixtest::WriteBytes(path, "garbage");
  EXPECT_EQ(Letters(AssignLettersInFile(path, {"uuid B"}, 40)), "D");
}

}  // namespace
}  // namespace tandrel
