// SPDX-License-Identifier: GPL-3.0-or-later
// What the memory of a pair needs of the real layer: its files in the state folder (written
// whole, set aside, removed, never outside that folder), where a folder lies on its volume,
// whether its file system keeps file ids, file ids in searches and details, and renames that
// never replace anything.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/platform/PosixTestSupport.h"

namespace tandrel {
namespace {

using namespace posixtest;  // the host-file helpers

class PairMemoryFilesTest : public posixtest::PosixPlatformTest {
 protected:
  std::string Pairs() const { return state_ / "state/Quorrin/pairs"; }
  TempFolder state_;
  ScopedEnv stateHome_{"XDG_STATE_HOME", state_ / "state"};
};

TEST_F(PairMemoryFilesTest, AFileIsWrittenWholeReadSetAsideAndRemoved) {
  std::string bytes;
  EXPECT_EQ(platform_.ReadPairMemoryFile("p.pair", bytes), ReadResult::CannotOpen);
  ASSERT_TRUE(platform_.WritePairMemoryFile("p.pair", std::string("one\0two", 7)));
  ASSERT_TRUE(platform_.WritePairMemoryFile("p.pair", "second"));
  EXPECT_EQ(FolderNames(Pairs()), std::vector<std::string>{"p.pair"}) << "no file left beside";
  struct stat st {};
  ASSERT_EQ(::stat(Pairs().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((Pairs() + "/p.pair").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(platform_.ReadPairMemoryFile("p.pair", bytes), ReadResult::Ok);
  EXPECT_EQ(bytes, "second");

  const std::string aside = platform_.SetPairMemoryFileAside("p.pair");
  EXPECT_EQ(aside.rfind("p.pair.bad-", 0), 0u) << aside;
  EXPECT_EQ(ReadBytes(Pairs() + "/" + aside), "second");
  EXPECT_FALSE(Exists(Pairs() + "/p.pair"));

  ASSERT_TRUE(platform_.WritePairMemoryFile("p.pair", "third"));
  EXPECT_TRUE(platform_.RemovePairMemoryFile("p.pair"));
  EXPECT_TRUE(platform_.RemovePairMemoryFile("p.pair")) << "none there is fine";
  EXPECT_FALSE(Exists(Pairs() + "/p.pair"));
}

TEST_F(PairMemoryFilesTest, NamesThatReachOutOfTheFolderAreRefused) {
  for (const std::string name : {"", ".", "..", "../out.pair", "a/b.pair"}) {
    EXPECT_FALSE(platform_.WritePairMemoryFile(name, "x")) << name;
    std::string bytes;
    EXPECT_EQ(platform_.ReadPairMemoryFile(name, bytes), ReadResult::CannotOpen) << name;
    EXPECT_TRUE(platform_.SetPairMemoryFileAside(name).empty()) << name;
  }
  EXPECT_FALSE(Exists(state_ / "state/Quorrin/out.pair"));
}

TEST_F(PairMemoryFilesTest, AFolderIsPlacedByItsVolumeAndItsPathOnIt) {
  ::mkdir(Host("a").c_str(), 0755);
  ::mkdir(Host("a/b").c_str(), 0755);
  const std::string place = platform_.PlaceOfFolder("C:\\a\\b\\");
  ASSERT_NE(place.find('\n'), std::string::npos) << place;
  // The path on the volume ends with the folder's own path, whatever mount holds it.
  const std::string below = place.substr(place.find('\n') + 1);
  EXPECT_EQ(below.substr(below.size() - 4), "/a/b") << below;
  EXPECT_EQ(platform_.PlaceOfFolder("C:\\a\\"), place.substr(0, place.size() - 2));
  EXPECT_EQ(platform_.PlaceOfFolder("C:\\missing\\"), "");
  EXPECT_EQ(platform_.PlaceOfFolder("Q:\\"), "");
}

TEST_F(PairMemoryFilesTest, IdsAreGivenByDetailsAndSearchesAndRenamesReplaceNothing) {
  WriteBytes(Host("f.txt"), "x");
  WriteBytes(Host("g.txt"), "y");
  struct stat st {};
  ASSERT_EQ(::stat(Host("f.txt").c_str(), &st), 0);
  SearchRec details;
  ASSERT_TRUE(platform_.GetFileDetails("C:\\f.txt", details));
  EXPECT_EQ(details.FileId, st.st_ino);
  const auto search = platform_.FindForComparison("C:\\*.*", faAnyFile);
  ASSERT_TRUE(search);
  SearchRec rec;
  bool seen = false;
  while (search->FindNext(rec))
    if (rec.Name == "f.txt") seen = rec.FileId == st.st_ino;
  EXPECT_TRUE(seen);

  EXPECT_FALSE(platform_.RenameEntry("C:\\f.txt", "C:\\g.txt"));
  EXPECT_EQ(ReadBytes(Host("g.txt")), "y");
  ::mkdir(Host("sub").c_str(), 0755);
  EXPECT_TRUE(platform_.RenameEntry("C:\\f.txt", "C:\\sub\\h.txt"));
  EXPECT_EQ(ReadBytes(Host("sub/h.txt")), "x");
  EXPECT_TRUE(platform_.RenameEntry("C:\\sub\\", "C:\\moved\\"));
  EXPECT_EQ(ReadBytes(Host("moved/h.txt")), "x");
  EXPECT_FALSE(platform_.RenameEntry("C:\\missing.txt", "C:\\other.txt"));
}

}  // namespace
}  // namespace tandrel
