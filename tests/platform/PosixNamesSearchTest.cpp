// SPDX-License-Identifier: GPL-3.0-or-later
// A search for names over a real folder: plain files come back with their names alone, every
// other entry as the whole search gives it; and which entries the whole search says may change
// without their folder's watch hearing of it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "PosixTestSupport.h"

namespace tandrel {
namespace {

using posixtest::PosixPlatformTest;
using posixtest::WriteBytes;

class NamesSearchTest : public PosixPlatformTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(Host("f").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Host("elsewhere").c_str(), 0755), 0);
    WriteBytes(Host("f/plain.txt"), "12345");
    WriteBytes(Host("f/.hidden"), "h");
    WriteBytes(Host("f/twice.txt"), "two names");
    ASSERT_EQ(::link(Host("f/twice.txt").c_str(), Host("elsewhere/twice.txt").c_str()), 0);
    ASSERT_EQ(::mkdir(Host("f/sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("plain.txt", Host("f/link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("sub", Host("f/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", Host("f/dangling").c_str()), 0);
  }

  std::map<std::string, SearchRec> Search(bool namesOnly) {
    std::map<std::string, SearchRec> found;
    auto search = namesOnly ? platform_.FindNames("C:\\f\\*.*", faAnyFile)
                            : platform_.FindFirst("C:\\f\\*.*", faAnyFile);
    EXPECT_NE(search, nullptr);
    if (!search) return found;
    SearchRec rec;
    while (search->FindNext(rec)) found[rec.Name] = rec;
    return found;
  }
};

TEST_F(NamesSearchTest, PlainFilesComeWithTheirNamesAloneAndEveryOtherEntryWhole) {
  for (SearchDetails mode : {SearchDetails::Auto, SearchDetails::OneAtATime}) {
    platform_.SetSearchDetails(mode);
    const auto whole = Search(false);
    const auto names = Search(true);
    ASSERT_EQ(names.size(), whole.size());
    const std::set<std::string> plain = {"plain.txt", ".hidden", "twice.txt"};
    for (const auto& [name, rec] : names) {
      ASSERT_TRUE(whole.count(name)) << name;
      const SearchRec& full = whole.at(name);
      EXPECT_EQ(rec.DetailsSkipped, plain.count(name) == 1) << name;
      EXPECT_FALSE(full.DetailsSkipped) << name;
      if (rec.DetailsSkipped) {
        // The kind and the attributes the name gives are there; nothing else was read.
        EXPECT_EQ(rec.Attr & (faDirectory | faHidden), full.Attr & (faDirectory | faHidden)) << name;
        EXPECT_EQ(rec.Size, 0) << name;
        EXPECT_EQ(rec.Time, FileTime{0}) << name;
      } else {
        EXPECT_EQ(rec.Attr, full.Attr) << name;
        EXPECT_EQ(rec.Size, full.Size) << name;
        EXPECT_EQ(rec.Time, full.Time) << name;
        EXPECT_EQ(rec.Link, full.Link) << name;
        EXPECT_EQ(rec.ChangesUnheard, full.ChangesUnheard) << name;
      }
    }
  }
}

TEST_F(NamesSearchTest, EntriesThatChangeUnheardAreTold) {
  // A file with a name in another folder can be written to there; what a link leads to, and
  // what a folder holds, change without a word to this folder's watch.
  const std::map<std::string, bool> expected = {
      {"plain.txt", false}, {".hidden", false}, {"twice.txt", true}, {"sub", true},
      {"link.txt", true},   {"linkdir", true},  {"dangling", true},
  };
  const auto whole = Search(false);
  for (const auto& [name, unheard] : expected) {
    ASSERT_TRUE(whole.count(name)) << name;
    EXPECT_EQ(whole.at(name).ChangesUnheard, unheard) << name;
  }
}

TEST_F(NamesSearchTest, TheWatchHearsEveryChangeOfALocalFolderItWatches) {
  const auto watch = platform_.CreateFolderWatch();
  EXPECT_FALSE(watch->HearsEverything("C:\\f\\"));
  watch->Watch({"C:\\f\\", "C:\\missing\\"});
  EXPECT_TRUE(watch->HearsEverything("C:\\f\\"));
  EXPECT_FALSE(watch->HearsEverything("C:\\missing\\"));
  EXPECT_FALSE(watch->HearsEverything("C:\\elsewhere\\"));
  watch->Watch({"C:\\elsewhere\\"});
  EXPECT_FALSE(watch->HearsEverything("C:\\f\\"));
  EXPECT_TRUE(watch->HearsEverything("C:\\elsewhere\\"));
}

}  // namespace
}  // namespace tandrel
