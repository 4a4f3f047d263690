// SPDX-License-Identifier: GPL-3.0-or-later
// The ways a search reads entries' details (one at a time, io_uring, threads) over real
// folders: the same entries with the same details in the same order, also when entries vanish,
// change or cannot be looked at, and when a way cannot start.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "PosixTestSupport.h"

namespace tandrel {
namespace {

using posixtest::PosixPlatformTest;
using posixtest::WriteBytes;

// More entries than the first batch and a few later batches hold.
constexpr int kFiles = 1200;

std::string Describe(const SearchRec& rec) {
  std::ostringstream out;
  out << rec.Name << " attr " << rec.Attr << " size " << rec.Size << " time " << rec.Time;
  if (rec.DetailsUnknown) out << " unknown";
  return out.str();
}

std::string FileName(int i) { return "file" + std::to_string(i) + ".txt"; }

class SearchDetailsTest : public PosixPlatformTest,
                          public ::testing::WithParamInterface<SearchDetails> {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(Host("big").c_str(), 0755), 0);
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = Host("big/" + FileName(i));
      WriteBytes(path, std::string(static_cast<std::size_t>(i % 97), 'x'), i % 5 ? 0644 : 0444);
      const struct timespec times[2] = {{1000, 0}, {1000000000 + i * 61, i * 1000}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    for (int i = 0; i < 40; ++i) ASSERT_EQ(::mkdir(Host("big/dir" + std::to_string(i)).c_str(), 0755), 0);
    WriteBytes(Host("big/.hidden"), "h");
    ASSERT_EQ(::symlink("dir3", Host("big/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", Host("big/dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop", Host("big/loop").c_str()), 0);
  }

  // The whole search, in order, one line per entry.
  std::vector<std::string> Search(SearchDetails mode, const std::string& pattern = "C:\\big\\*.*",
                                  std::uint32_t attr = faAnyFile) {
    platform_.SetSearchDetails(mode);
    std::vector<std::string> lines;
    auto search = platform_.FindFirst(pattern, attr);
    EXPECT_NE(search, nullptr);
    if (!search) return lines;
    SearchRec rec;
    while (search->FindNext(rec)) lines.push_back(Describe(rec));
    return lines;
  }

  static std::map<std::string, std::string> ByName(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> byName;
    for (const auto& line : lines) {
      const std::string name = line.substr(0, line.find(" attr "));
      EXPECT_TRUE(byName.emplace(name, line).second) << "listed twice: " << name;
    }
    return byName;
  }
};

TEST_P(SearchDetailsTest, ListsWhatTheOneAtATimeReadLists) {
  const auto expected = Search(SearchDetails::OneAtATime);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFiles + 40 + 2 + 1 + 3));
  EXPECT_EQ(Search(GetParam()), expected);
  const struct {
    const char* pattern;
    std::uint32_t attr;
  } cases[] = {
      {"C:\\big\\*.*", 0},
      {"C:\\big\\*.*", faDirectory},
      {"C:\\big\\*.*", faHidden},
      {"C:\\big\\file1*", faAnyFile},
      {"C:\\big\\dir?", faDirectory},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Search(GetParam(), c.pattern, c.attr), Search(SearchDetails::OneAtATime, c.pattern, c.attr))
        << c.pattern << " attr " << c.attr;
  const auto byName = ByName(Search(GetParam()));
  // Links: through to a folder; a link that leads nowhere, or round in a loop, by itself.
  EXPECT_EQ(byName.at("dangling").substr(0, 29), "dangling attr 32 size 7 time ");
  EXPECT_EQ(byName.at("loop").substr(0, 25), "loop attr 32 size 4 time ");
  EXPECT_EQ(byName.at("linkdir").substr(0, 16), "linkdir attr 16 ");
}

// Entries that change between the reading of their name and of their details come out as the
// details read then describe them.
TEST_P(SearchDetailsTest, EntriesChangedBeforeTheirDetailsAreRead) {
  const auto before = ByName(Search(SearchDetails::OneAtATime));
  SearchFaults faults;
  faults.BeforeDetails = [this](const char* hostName) {
    const std::string name = hostName;
    const std::string path = Host("big/" + name);
    if (name == "file5.txt" || name == "file1100.txt" || name == "dir7" || name == "linkdir") {
      if (::unlink(path.c_str()) != 0) ::rmdir(path.c_str());  // removed
    } else if (name == "file6.txt") {
      ::unlink(path.c_str());
      ::mkdir(path.c_str(), 0755);  // now a folder
    } else if (name == "file1150.txt") {
      ::unlink(path.c_str());
      ::symlink("nowhere", path.c_str());  // now a link that leads nowhere
    } else if (name == "file1151.txt") {
      WriteBytes(path, std::string(5000, 'y'));  // grown
    }
  };
  platform_.SetSearchFaults(faults);
  const auto after = ByName(Search(GetParam()));
  // The folder itself ("."), too, changes with its entries.
  std::set<std::string> changed = {".", "file5.txt", "file1100.txt", "dir7", "linkdir", "file6.txt",
                                   "file1150.txt", "file1151.txt"};
  for (const auto& name : {"file5.txt", "file1100.txt", "dir7", "linkdir"})
    EXPECT_EQ(after.count(name), 0u) << name;
  EXPECT_EQ(after.at("file6.txt").substr(0, 25), "file6.txt attr 16 size 0 ");
  EXPECT_EQ(after.at("file1150.txt").substr(0, 31), "file1150.txt attr 32 size 7 tim");
  EXPECT_EQ(after.at("file1151.txt").substr(0, 34), "file1151.txt attr 32 size 5000 tim");
  EXPECT_EQ(after.size(), before.size() - 4);
  for (const auto& [name, line] : before)
    if (!changed.count(name)) {
      EXPECT_EQ(after.at(name), line);
    }
}

// Reads of details that fail (made to fail on purpose): a link whose target cannot be read is
// described by itself, an entry that cannot be read at all is listed by what the folder says
// of it, and an entry gone by the second read is left out.
TEST_P(SearchDetailsTest, DetailsThatCannotBeRead) {
  struct Case {
    const char* name;
    int followError, linkError;
  } cases[] = {
      {"file10.txt", EACCES, EACCES}, {"file11.txt", EIO, EIO},     {"dir1", EACCES, EACCES},
      {"file12.txt", ELOOP, 0},       {"file13.txt", ENOENT, 0},    {"file14.txt", EIO, ENOENT},
      {"dir2", ENOMEM, 0},            {"file1190.txt", EACCES, EPERM},
  };
  SearchFaults faults;
  faults.DetailsError = [&](const char* hostName, bool follow) {
    for (const auto& c : cases)
      if (std::string(hostName) == c.name) return follow ? c.followError : c.linkError;
    return 0;
  };
  platform_.SetSearchFaults(faults);
  const auto expected = Search(SearchDetails::OneAtATime);
  EXPECT_EQ(Search(GetParam()), expected);
  const auto byName = ByName(expected);
  EXPECT_EQ(byName.at("file10.txt"), "file10.txt attr 32 size 0 time 0 unknown");
  EXPECT_EQ(byName.at("file11.txt"), "file11.txt attr 32 size 0 time 0 unknown");
  EXPECT_EQ(byName.at("dir1"), "dir1 attr 16 size 0 time 0 unknown");
  EXPECT_EQ(byName.at("file1190.txt"), "file1190.txt attr 32 size 0 time 0 unknown");
  EXPECT_EQ(byName.count("file14.txt"), 0u);
  const FileTime time12 = FileTimeFromUnix(1000000000 + 12 * 61, 12 * 1000);
  EXPECT_EQ(byName.at("file12.txt"), "file12.txt attr 32 size 12 time " + std::to_string(time12));
  EXPECT_EQ(byName.at("dir2").substr(0, 17), "dir2 attr 16 size");
}

// A folder whose entries are created and removed while it is read: every entry that stays
// throughout is listed once with its details; no name comes twice.
TEST_P(SearchDetailsTest, FolderChangingDuringTheRead) {
  const auto before = ByName(Search(SearchDetails::OneAtATime));
  int seen = 0;
  SearchFaults faults;
  faults.BeforeDetails = [&](const char*) {
    ++seen;
    if (seen % 50 != 0) return;
    for (int k = 0; k < 20; ++k) WriteBytes(Host("big/new" + std::to_string(seen * 100 + k)), "n");
    ::unlink(Host("big/" + FileName(kFiles - seen / 50)).c_str());
  };
  platform_.SetSearchFaults(faults);
  const auto lines = Search(GetParam());
  const auto after = ByName(lines);
  EXPECT_EQ(after.size(), lines.size());
  const std::set<std::string> names = [&] {
    std::set<std::string> s;
    for (const auto& name : posixtest::FolderNames(Host("big"))) s.insert(name);
    return s;
  }();
  for (const auto& [name, line] : before) {
    if (!names.count(name)) continue;  // removed during the read: may or may not be listed
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_EQ(after.at(name), line);
  }
  for (const auto& [name, line] : after)
    if (name.rfind("new", 0) == 0) {
      EXPECT_NE(line.find(" attr 32 size 1 time "), std::string::npos) << line;
    }
}

// A folder that can be read but not searched: no entry's details can be looked at.
TEST_P(SearchDetailsTest, FolderReadableButNotSearchable) {
  ASSERT_EQ(::chmod(Host("big").c_str(), 0555), 0);
  const auto expected = Search(SearchDetails::OneAtATime);
  ASSERT_EQ(::chmod(Host("big").c_str(), 0444), 0);
  posixtest::GiveToUnprivilegedUser(root_.Path());
  const SearchDetails mode = GetParam();
  const std::string result = posixtest::RunUnprivileged([&]() -> std::string {
    const auto lines = Search(mode);
    if (lines.size() != expected.size()) return "entries: " + std::to_string(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string name = expected[i].substr(0, expected[i].find(" attr "));
      const bool folder = name == "." || name == ".." || name.rfind("dir", 0) == 0;
      const std::string attr = std::to_string((folder ? faDirectory : faArchive) |
                                              (name[0] == '.' ? faHidden : 0u));
      if (lines[i] != name + " attr " + attr + " size 0 time 0 unknown")
        return "entry: " + lines[i];
    }
    return "";
  });
  EXPECT_EQ(result, "");
}

TEST_P(SearchDetailsTest, SameListingWhenNoWayButOneAtATimeCanStart) {
  const auto expected = Search(SearchDetails::OneAtATime);
  for (const bool noRing : {false, true}) {
    SearchFaults faults;
    faults.RingUnavailable = noRing;
    faults.ThreadsUnavailable = true;
    platform_.SetSearchFaults(faults);
    EXPECT_EQ(Search(GetParam()), expected) << "io_uring " << !noRing;
    faults.ThreadsUnavailable = false;
    platform_.SetSearchFaults(faults);
    EXPECT_EQ(Search(GetParam()), expected) << "io_uring " << !noRing << ", threads";
  }
}

// Searches that overlap (a second folder searched while the first is in the middle) and a
// search left before its end.
TEST_P(SearchDetailsTest, SearchesThatOverlapOrStopEarly) {
  ASSERT_EQ(::mkdir(Host("big2").c_str(), 0755), 0);
  for (int i = 0; i < 1500; ++i) WriteBytes(Host("big2/other" + std::to_string(i)), "o");
  const auto first = Search(SearchDetails::OneAtATime);
  const auto second = Search(SearchDetails::OneAtATime, "C:\\big2\\*.*");
  platform_.SetSearchDetails(GetParam());
  auto outer = platform_.FindFirst("C:\\big\\*.*", faAnyFile);
  ASSERT_NE(outer, nullptr);
  std::vector<std::string> lines;
  SearchRec rec;
  while (outer->FindNext(rec)) {
    lines.push_back(Describe(rec));
    if (lines.size() == 100) {
      EXPECT_EQ(Search(GetParam(), "C:\\big2\\*.*"), second);
    }
    if (lines.size() == 200) {
      auto left = platform_.FindFirst("C:\\big2\\*.*", faAnyFile);
      ASSERT_NE(left, nullptr);
      for (int k = 0; k < 60 && left->FindNext(rec); ++k) {
      }
    }
  }
  EXPECT_EQ(lines, first);
}

TEST_P(SearchDetailsTest, ManySearchesLeaveNoDescriptorOpen) {
  const auto openDescriptors = [] { return posixtest::FolderNames("/proc/self/fd").size(); };
  const auto expected = Search(SearchDetails::OneAtATime);
  ASSERT_EQ(Search(GetParam()), expected);  // whatever the way starts once is started now
  const std::size_t before = openDescriptors();
  for (int k = 0; k < 200; ++k) ASSERT_EQ(Search(GetParam()), expected);
  // A thread that helped with the last batch may be closing its own descriptor just now.
  for (int wait = 0; wait < 500 && openDescriptors() > before; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(openDescriptors(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, SearchDetailsTest,
                         ::testing::Values(SearchDetails::OneAtATime, SearchDetails::Ring,
                                           SearchDetails::Threads, SearchDetails::Auto),
                         [](const auto& way) {
                           switch (way.param) {
                             case SearchDetails::OneAtATime: return "OneAtATime";
                             case SearchDetails::Ring: return "Ring";
                             case SearchDetails::Threads: return "Threads";
                             default: return "Auto";
                           }
                         });

}  // namespace
}  // namespace tandrel
