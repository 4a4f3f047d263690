// SPDX-License-Identifier: GPL-3.0-or-later
// File search of the POSIX platform over real temporary folders.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>

#include "PosixTestSupport.h"

namespace tandrel {
namespace {

using posixtest::PosixPlatformTest;
using posixtest::WriteBytes;

const std::string kStandIn = "\xEF\x81\x9C";  // how a backslash in a host name is shown
// As long as a single name may be on the usual Linux file systems; a longer one could not be
// created in SetUp.
const std::string kLongName = std::string(251, 'n') + ".txt";  // 255 bytes

// Each test gets a fixture of its own and so a fresh folder, which is why tests may change
// permissions or add files freely. Search gathers a listing by name, so nothing here checks the
// order of entries.
class FileSearchTest : public PosixPlatformTest {
 protected:
  // A failed ASSERT in here keeps the test body from running, so no test looks at a half-made
  // folder.
  void SetUp() override {
    ASSERT_EQ(::mkdir(Host("list").c_str(), 0755), 0);
    WriteBytes(Host("list/plain.txt"), "plain");
    WriteBytes(Host("list/.hidden"), "hidden");
    ASSERT_EQ(::mkdir(Host("list/.hiddendir").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Host("list/sub").c_str(), 0755), 0);
    // Mode 0444 has no write bit, which the listing has to show as faReadOnly.
    WriteBytes(Host("list/readonly.txt"), "ro", 0444);
    // The target is relative to the link's own folder, so it leads to list/sub wherever the
    // temporary folder lies.
    ASSERT_EQ(::symlink("sub", Host("list/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", Host("list/dangling").c_str()), 0);
    // Each file holds its own host name, so a test that reads it back can tell which file a path
    // really reached.
    for (const auto& name : AwkwardNames()) WriteBytes(Host("list/" + name), "contents of " + name);
  }

  // To the host each of these is one plain file name, "..\evil" too, since only a slash separates
  // folders there. The quote, the line break and the bytes that are not UTF-8 must come through a
  // listing unchanged.
  static std::vector<std::string> AwkwardNames() {
    return {"back\\slash", "quo\"te", "new\nline", "bad\xff\xfe", kLongName, "..\\evil"};
  }

  // name -> entry of a whole search
  std::map<std::string, SearchRec> Search(const std::string& pattern, std::uint32_t attr,
                                          bool foldersOnly = false) {
    std::map<std::string, SearchRec> found;
    auto search = foldersOnly ? platform_.FindFolders(pattern, attr) : platform_.FindFirst(pattern, attr);
    // ASSERT cannot be used in a function that returns a value, so a missing search is recorded as
    // a failure and an empty map is returned. A search that matches nothing also gives an empty
    // map, but without a failure.
    EXPECT_NE(search, nullptr) << pattern;
    if (!search) return found;
    SearchRec rec;
    while (search->FindNext(rec)) {
      // emplace leaves the first entry in place and says false for a name already there, which is
      // how a double listing is noticed.
      EXPECT_TRUE(found.emplace(rec.Name, rec).second) << "listed twice: " << rec.Name;
    }
    return found;
  }

  static std::set<std::string> Names(const std::map<std::string, SearchRec>& found) {
    std::set<std::string> names;
    for (const auto& [name, rec] : found) names.insert(name);
    return names;
  }
};

TEST_F(FileSearchTest, EachEntryHasItsAttributes) {
  const auto found = Search("C:\\list\\*.*", faAnyFile);
  const std::map<std::string, std::uint32_t> expected = {
      {".", faDirectory | faHidden},
      {"..", faDirectory | faHidden},
      {"plain.txt", faArchive},
      {".hidden", faArchive | faHidden},
      {".hiddendir", faDirectory | faHidden},
      {"sub", faDirectory},
      {"readonly.txt", faArchive | faReadOnly},
      {"linkdir", faDirectory},  // a link to a folder counts as a folder
      {"dangling", faArchive},   // a link to nothing is still listed, as a file
      {"back" + kStandIn + "slash", faArchive},
      {"quo\"te", faArchive},
      {"new\nline", faArchive},
      {"bad\xff\xfe", faArchive},
      {kLongName, faArchive},
      {".." + kStandIn + "evil", faArchive | faHidden},
  };
  // Equal counts together with the loop below, which finds each expected name, mean that nothing
  // unexpected is listed either: 15 entries, nine plain ones and the six awkward names.
  EXPECT_EQ(found.size(), expected.size());
  for (const auto& [name, attr] : expected) {
    const auto it = found.find(name);
    // Must stop the test here, as the next line reads through the iterator.
    ASSERT_NE(it, found.end()) << "missing: " << name;
    EXPECT_EQ(it->second.Attr, attr) << name;
  }
  EXPECT_EQ(found.at("plain.txt").Size, 5);
  // A folder is listed with size 0, whatever size the host's file system gives it.
  EXPECT_EQ(found.at("sub").Size, 0);
}

TEST_F(FileSearchTest, SearchForFoldersGivesEveryFolderWithTheSameDetails) {
  // Every folder, a link to one among them, exactly as the whole search gives it; of the rest,
  // at most what the folder cannot tell apart without a look (links).
  for (const std::uint32_t attr : {std::uint32_t(faAnyFile), std::uint32_t(faHidden | faDirectory)}) {
    // The whole search is the measure; the loops check both directions, first that no folder is
    // missing, then that no ordinary file slipped in.
    const auto all = Search("C:\\list\\*.*", attr);
    const auto folders = Search("C:\\list\\*.*", attr, true);
    for (const auto& [name, rec] : all) {
      if (!(rec.Attr & faDirectory)) continue;
      const auto it = folders.find(name);
      ASSERT_NE(it, folders.end()) << "missing folder: " << name;
      EXPECT_EQ(it->second.Attr, rec.Attr) << name;
      EXPECT_EQ(it->second.Time, rec.Time) << name;
    }
    for (const auto& [name, rec] : folders) {
      if (rec.Attr & faDirectory) continue;
      EXPECT_EQ(name, "dangling") << "a file in a search for folders";
    }
  }
}

TEST_F(FileSearchTest, SearchForComparisonGivesEveryEntryButTheDotsWithTheSameDetails) {
  // The folder sub holds nothing but the dot entries, so for it both sides must be empty while the
  // search itself still exists.
  for (const std::string folder : {"C:\\list\\", "C:\\list\\sub\\"}) {
    for (const std::uint32_t attr : {std::uint32_t(faAnyFile), std::uint32_t(faDirectory)}) {
      auto all = Search(folder + "*.*", attr);
      all.erase(".");
      all.erase("..");
      std::map<std::string, SearchRec> found;
      const auto search = platform_.FindForComparison(folder + "*.*", attr);
      ASSERT_NE(search, nullptr) << folder;
      SearchRec rec;
      while (search->FindNext(rec)) found.emplace(rec.Name, rec);
      // Has to hold before the details are compared, because at() throws for a name that was not
      // found.
      ASSERT_EQ(Names(found), Names(all)) << folder << " " << attr;
      for (const auto& [name, entry] : all) {
        EXPECT_EQ(found.at(name).Attr, entry.Attr) << name;
        EXPECT_EQ(found.at(name).Time, entry.Time) << name;
        EXPECT_EQ(found.at(name).Size, entry.Size) << name;
      }
    }
  }
}

TEST_F(FileSearchTest, AttributeSetSkipsHiddenAndFolderEntriesItDoesNotHold) {
  // The name .hiddendir is in both sets, so it is listed only when the attributes hold both
  // faHidden and faDirectory.
  const std::set<std::string> hidden = {".", "..", ".hidden", ".hiddendir",
                                        ".." + kStandIn + "evil"};
  const std::set<std::string> folders = {".", "..", ".hiddendir", "sub", "linkdir"};
  const auto all = Names(Search("C:\\list\\*.*", faAnyFile));
  struct Case {
    std::uint32_t attr;
    bool hiddenListed;
    bool foldersListed;
  } cases[] = {
      {63, true, true},
      {faHidden | faDirectory, true, true},  // 18
      {faDirectory, false, true},            // 16
      {faHidden, true, false},
      {0, false, false},
      {faReadOnly | faArchive, false, false},  // bits outside the skip rule change nothing
  };
  // The expected names are the full listing less what the missing bits exclude. For attr 0 the 15
  // names lose five hidden ones, then sub and linkdir, and eight files remain.
  for (const auto& c : cases) {
    std::set<std::string> expected;
    for (const auto& name : all) {
      if (!c.hiddenListed && hidden.count(name)) continue;
      if (!c.foldersListed && folders.count(name)) continue;
      expected.insert(name);
    }
    EXPECT_EQ(Names(Search("C:\\list\\*.*", c.attr)), expected) << "attr " << c.attr;
  }
}

TEST_F(FileSearchTest, ListedNamesLeadBackToTheirOwnFiles) {
  // A file outside the folder whose name a badly mapped "..\evil" would reach.
  WriteBytes(Host("evil"), "outside");
  const auto found = Search("C:\\list\\*.*", faAnyFile);
  for (const auto& hostName : AwkwardNames()) {
    std::string shown = hostName;
    for (std::size_t at; (at = shown.find('\\')) != std::string::npos;)
      shown.replace(at, 1, kStandIn);
    ASSERT_TRUE(found.count(shown)) << shown;
    std::string bytes;
    ASSERT_EQ(platform_.ReadWholeFile("C:\\list\\" + shown, bytes), ReadResult::Ok) << shown;
    EXPECT_EQ(bytes, "contents of " + hostName);
  }
}

TEST_F(FileSearchTest, HostNamesHoldingTheStandInsLeadBackToThemselves) {
  const std::string standIn = "\xEF\x81\x9C", escape = "\xEF\x81\x9D";
  const std::vector<std::string> hostNames = {"p\\q", "p" + standIn + "q", "p" + escape + "q",
                                              "p" + escape + standIn + "q", "p\\" + escape};
  ASSERT_EQ(::mkdir(Host("odd").c_str(), 0755), 0);
  for (const auto& name : hostNames) WriteBytes(Host("odd/" + name), "contents of " + name);
  ASSERT_EQ(::mkdir(Host("odd/d" + standIn).c_str(), 0755), 0);
  WriteBytes(Host("odd/d" + standIn + "/inside"), "inside");

  const auto found = Search("C:\\odd\\*.*", faAnyFile);
  // The three more are ".", ".." and the folder made above: 5 + 3 = 8.
  EXPECT_EQ(found.size(), hostNames.size() + 3) << "every host name shows as a name of its own";
  std::set<std::string> contents;
  for (const auto& [shown, rec] : found) {
    if (rec.Attr & faDirectory) continue;
    std::string bytes;
    ASSERT_EQ(platform_.ReadWholeFile("C:\\odd\\" + shown, bytes), ReadResult::Ok) << shown;
    contents.insert(bytes);
  }
  // Two shown names leading to one file would give the same contents twice, and the set would then
  // hold fewer than five.
  EXPECT_EQ(contents.size(), hostNames.size()) << "each shown name leads to its own file";
  for (const auto& name : hostNames) EXPECT_TRUE(contents.count("contents of " + name)) << name;

  const std::string folder = "d" + escape + standIn;  // the shown form of that folder's name
  ASSERT_TRUE(found.count(folder));
  // The mapping back has to work for a folder in the middle of a path as well, not just for the
  // last name.
  EXPECT_EQ(Names(Search("C:\\odd\\" + folder + "\\*.*", faAnyFile)),
            (std::set<std::string>{".", "..", "inside"}));
}

TEST_F(FileSearchTest, PatternsMatchNamesByWildcards) {
  struct Case {
    const char* pattern;
    std::set<std::string> names;
  } cases[] = {
      {"C:\\list\\*.txt", {"plain.txt", "readonly.txt", kLongName}},
      {"C:\\list\\?ub", {"sub"}},
      {"C:\\list\\plain.txt", {"plain.txt"}},
      {"C:\\list\\back\xEF\x81\x9C*", {"back" + kStandIn + "slash"}},
      {"C:\\list\\none*", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Names(Search(c.pattern, faAnyFile)), c.names) << c.pattern;
  // "*.*" also takes names without a dot, such as sub, and the drive letter may be in either case.
  EXPECT_EQ(Names(Search("C:\\list\\*", faAnyFile)), Names(Search("c:\\list\\*.*", faAnyFile)));
}

TEST_F(FileSearchTest, FoldersThatCannotBeSearchedGiveNoSearch) {
  // Null is the answer for a folder that cannot be searched, unlike an empty result. The path
  // through "." would lead to an existing folder and is refused all the same; the one with three
  // ".." after sub would climb one level above the drive.
  const char* patterns[] = {
      "C:\\missing\\*.*",       // no such folder
      "C:\\list\\plain.txt\\*.*",  // a file, not a folder
      "Q:\\*.*",                // no such drive
      "C:\\..\\*.*",            // outside the drive
      "C:\\list\\sub\\..\\..\\..\\*.*",
      "C:\\list\\.\\*.*",
      "C:\\list/../..\\*.*",    // a slash is not a separator of drive paths
      "list\\*.*",              // relative
      "*.*",
      "",
      "C:\\list\\",             // no name pattern
  };
  for (const char* pattern : patterns)
    EXPECT_EQ(platform_.FindFirst(pattern, faAnyFile), nullptr) << pattern;
}

TEST_F(FileSearchTest, FolderWithoutReadPermissionGivesNoSearch) {
  ASSERT_EQ(::chmod(Host("list/sub").c_str(), 0), 0);
  posixtest::GiveToUnprivilegedUser(root_.Path());
  // Permission bits do not hold root back, so the search runs through RunUnprivileged. The text
  // returned names what went wrong; an empty one means success.
  EXPECT_EQ(posixtest::RunUnprivileged([&]() -> std::string {
              return platform_.FindFirst("C:\\list\\sub\\*.*", faAnyFile) ? "searched" : "";
            }),
            "");
}

TEST_F(FileSearchTest, EntriesOfAFolderThatCannotBeSearchedHaveNoMadeUpDetails) {
  WriteBytes(Host("list/sub/inside.txt"), "12345");
  ASSERT_EQ(::mkdir(Host("list/sub/deeper").c_str(), 0755), 0);
  // The entries are made first, since without the search bit an ordinary user could no longer
  // create or look at anything inside.
  ASSERT_EQ(::chmod(Host("list/sub").c_str(), 0444), 0);  // names may be read, details not
  posixtest::GiveToUnprivilegedUser(root_.Path());
  EXPECT_EQ(posixtest::RunUnprivileged([&]() -> std::string {
              std::string failures;
              std::set<std::string> names;
              auto search = platform_.FindFirst("C:\\list\\sub\\*.*", faAnyFile);
              if (!search) return "no search";
              SearchRec rec;
              while (search->FindNext(rec)) {
                names.insert(rec.Name);
                if (!rec.DetailsUnknown || rec.Size != 0 || rec.Time != 0)
                  failures += rec.Name + " has details; ";
                // Whether an entry is a folder must be right even though its details could not be
                // read.
                const bool folder = (rec.Attr & faDirectory) != 0;
                if (folder != (rec.Name == "deeper" || rec.Name == "." || rec.Name == ".."))
                  failures += rec.Name + " is of the wrong kind; ";
              }
              // Entries without readable details must be listed, not dropped.
              if (names != std::set<std::string>{".", "..", "deeper", "inside.txt"})
                failures += "names missing";
              return failures;
            }),
            "");
}

TEST_F(FileSearchTest, SizeAndTimeAreExact) {
  // A sparse file of 3 GiB and one byte: the size does not fit in 32 bits.
  const std::string big = Host("list/big.bin");
  WriteBytes(big, "");
  // The size is 3221225473, above the 2147483647 that a signed 32-bit number can hold. Extending
  // the file this way writes no data blocks.
  ASSERT_EQ(::truncate(big.c_str(), (3LL << 30) + 1), 0);
  // The first time is that of last access, the second that of last change. They differ widely, so
  // taking the wrong one shows. They are set after truncate, which would itself renew the time of
  // change.
  const struct timespec times[2] = {{1000, 0}, {899629387, 987654321}};
  ASSERT_EQ(::utimensat(AT_FDCWD, big.c_str(), times, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("list/sub").c_str(), times, 0), 0);

  const auto found = Search("C:\\list\\*.*", faAnyFile);
  EXPECT_EQ(found.at("big.bin").Size, (3LL << 30) + 1);
  const FileTime expected = FileTimeFromUnix(899629387, 987654321);
  EXPECT_EQ(found.at("big.bin").Time, expected);
  EXPECT_EQ(found.at("sub").Time, expected);
  // Ticks are 100 ns long: 987654321 ns make 9876543 whole ticks and the remaining 21 ns are cut
  // off, not rounded.
  EXPECT_EQ(expected % kFileTimeTicksPerSecond, 9876543u);
}

// A folder with nothing in it still gives a search, not null.
TEST_F(FileSearchTest, EmptyFolderGivesDotEntriesOnly) {
  const auto found = Search("C:\\list\\sub\\*.*", faAnyFile);
  EXPECT_EQ(Names(found), (std::set<std::string>{".", ".."}));
}

}  // namespace
}  // namespace tandrel
