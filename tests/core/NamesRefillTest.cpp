// SPDX-License-Identifier: GPL-3.0-or-later
// A list read again for its names alone (its folder's watch heard nothing since it was read),
// over real folders: where the folder still holds the names shown only the entries whose
// details change unheard are read again; anything else sends it to the whole read. Either way
// the list is what a fill of its own gives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>

#include "core/FileList.h"
#include "core/ListRefill.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/platform/HostFiles.h"

namespace tandrel {
namespace {

std::vector<std::string> Shown(const ListItems& items) {
  std::vector<std::string> lines;
  for (const TListItem& item : items.Items())
    lines.push_back(item.Caption + "|" + std::string(item.SubItem0) + "|" +
                    std::string(item.SubItem1) + "|" + std::to_string(item.Data) + "|" +
                    std::to_string(item.Time));
  return lines;
}

void SetTime(const std::string& path, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

class NamesRefillTest : public ::testing::Test {
 protected:
  NamesRefillTest() : platform_({{'C', root_.Path(), DRIVE_FIXED}}) {
    ::mkdir((root_ / "w").c_str(), 0755);
    ::mkdir((root_ / "other").c_str(), 0755);
    for (const char* name : {"a.txt", "b.txt", "c.txt", ".hidden"}) {
      posixtest::WriteBytes(Host(name), name);
      SetTime(Host(name), 1'000'000'000);
    }
    ::mkdir(Host("sub").c_str(), 0755);
    SetTime(Host("sub"), 1'000'000'000);
    ::symlink("a.txt", Host("link.txt").c_str());
    SearchFaults faults;
    faults.BeforeDetails = [this](const char* name) {
      const std::lock_guard<std::mutex> lock(guard_);
      detailsRead_.insert(name);
    };
    platform_.SetSearchFaults(std::move(faults));
  }

  std::string Host(const std::string& name) const { return root_ / ("w/" + name); }

  // Reads the list again with a search for names beside the whole search.
  Applied ReadNamesAgain() {
    {
      const std::lock_guard<std::mutex> lock(guard_);
      detailsRead_.clear();
    }
    RefillSource source{kFolder, StartListSearch(platform_, kFolder), &items_,
                        StartNamesSearch(platform_, kFolder)};
    PreparedList prepared;
    EXPECT_TRUE(PrepareList(platform_, source, prepared));
    return ApplyPrepared(std::move(prepared), items_);
  }

  std::vector<std::string> Filled() {
    ListItems fresh;
    FillFileList(platform_, kFolder, fresh);
    return Shown(fresh);
  }

  // The entries whose details were read, "." and ".." aside.
  std::set<std::string> DetailsRead() {
    const std::lock_guard<std::mutex> lock(guard_);
    std::set<std::string> read = detailsRead_;
    read.erase(".");
    read.erase("..");
    return read;
  }

  static constexpr const char* kFolder = "C:\\w\\";
  posixtest::TempFolder root_;
  PosixPlatform platform_;
  ListItems items_;
  std::mutex guard_;
  std::set<std::string> detailsRead_;
};

TEST_F(NamesRefillTest, TheSameNamesReadOnlyWhatChangesUnheardAndElseTheWholeFolder) {
  struct Case {
    const char* what;
    std::function<void()> before;  // before the list is read
    std::function<void()> change;  // after
    bool whole;  // the folder is read whole
    Applied applied;
  };
  const auto nothing = [] {};
  const Case cases[] = {
      {"nothing changed", nothing, nothing, false, Applied::ChangedInPlace},
      {"a file made in the subfolder changes its time", nothing,
       [&] { posixtest::WriteBytes(Host("sub/new.txt"), "x"); }, false, Applied::ChangedInPlace},
      {"a new name", nothing, [&] { posixtest::WriteBytes(Host("d.txt"), "d"); }, true,
       Applied::Replaced},
      {"a name gone", nothing, [&] { ::unlink(Host("b.txt").c_str()); }, true, Applied::Replaced},
      {"a file in place of a folder", [&] { ::unlink(Host("sub/new.txt").c_str()); },
       [&] {
         ::rmdir(Host("sub").c_str());
         posixtest::WriteBytes(Host("sub"), "now a file");
       },
       true, Applied::Replaced},
      {"a file written to through its other name",
       [&] {
         posixtest::WriteBytes(Host("shared.txt"), "two names");
         SetTime(Host("shared.txt"), 1'000'000'000);
         ::link(Host("shared.txt").c_str(), (root_ / "other/shared.txt").c_str());
       },
       [&] { posixtest::WriteBytes(root_ / "other/shared.txt", "written elsewhere"); }, true,
       Applied::ChangedInPlace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    FillFileList(platform_, kFolder, items_);
    c.change();
    const Applied applied = ReadNamesAgain();
    const std::set<std::string> read = DetailsRead();
    EXPECT_EQ(Shown(items_), Filled());
    EXPECT_EQ(applied, c.applied);
    if (c.whole) {
      EXPECT_TRUE(read.count("a.txt") == 1 && read.count("c.txt") == 1);
    } else {
      // The plain files with one name each are taken as shown; the entry of the folder and
      // that of the link are read again.
      EXPECT_EQ(read.count("a.txt"), 0U);
      EXPECT_EQ(read.count("sub"), 1U);
      EXPECT_EQ(read.count("link.txt"), 1U);
    }
  }
}

TEST_F(NamesRefillTest, AFolderWhoseFilesHaveOneNameEachIsReadForItsNamesAlone) {
  FillFileList(platform_, kFolder, items_);
  const std::vector<std::string> before = Shown(items_);
  EXPECT_EQ(ReadNamesAgain(), Applied::ChangedInPlace);
  EXPECT_EQ(Shown(items_), before);
  EXPECT_EQ(DetailsRead(), (std::set<std::string>{"sub", "link.txt"}));
}

// The print of the names read stays with the list through every reading, so that the next
// reading for names alone knows them at once; a list whose print is unknown is matched name by
// name instead, with the same outcome.
TEST_F(NamesRefillTest, ThePrintOfTheNamesReadStaysWithTheList) {
  FillFileList(platform_, kFolder, items_);
  const NamesPrint filled = items_.ReadPrint();
  EXPECT_TRUE(filled.Known());
  EXPECT_EQ(filled.Count(), items_.Count());

  EXPECT_EQ(ReadNamesAgain(), Applied::ChangedInPlace);
  EXPECT_TRUE(items_.ReadPrint().Matches(filled));

  posixtest::WriteBytes(Host("d.txt"), "d");
  EXPECT_EQ(ReadNamesAgain(), Applied::Replaced);
  const NamesPrint grown = items_.ReadPrint();
  EXPECT_TRUE(grown.Known());
  EXPECT_FALSE(grown.Matches(filled));
  EXPECT_EQ(ReadNamesAgain(), Applied::ChangedInPlace);
  EXPECT_EQ(DetailsRead(), (std::set<std::string>{"sub", "link.txt"}));
  EXPECT_EQ(Shown(items_), Filled());

  // The same entries given without a print.
  std::vector<TListItem> copy = items_.Items();
  items_.Assign(std::move(copy), 0, nullptr);
  EXPECT_FALSE(items_.ReadPrint().Known());
  EXPECT_EQ(ReadNamesAgain(), Applied::ChangedInPlace);
  EXPECT_EQ(DetailsRead(), (std::set<std::string>{"sub", "link.txt"}));
  EXPECT_EQ(Shown(items_), Filled());
  EXPECT_TRUE(items_.ReadPrint().Matches(grown));
}

}  // namespace
}  // namespace tandrel
