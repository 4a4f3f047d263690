// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ListRefill.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

#include "core/FileList.h"
#include "tests/fake/FakePlatform.h"

namespace tandrel {
namespace {

struct Counter : ListItems::Observer {
  int resets = 0, inPlace = 0;
  void ListReset() override { ++resets; }
  void EntriesChanged() override { ++inPlace; }
  void MarksChanged() override {}
  void SelectionChanged() override {}
};

// What a list shows, entry by entry.
std::vector<std::string> Shown(const ListItems& items) {
  std::vector<std::string> lines;
  for (const TListItem& item : items.Items())
    lines.push_back(item.Caption + "|" + std::string(item.SubItem0) + "|" + std::string(item.SubItem1) + "|" +
                    std::to_string(item.Data) + "|" + std::to_string(item.ImageIndex) + "|" +
                    std::to_string(item.Namesake));
  return lines;
}

class ListRefillTest : public ::testing::Test {
 protected:
  ListRefillTest() {
    fake.AddDrive('C');
    fake.AddFolder("C:\\Work");
  }

  // Reads the list again through a prepared list; true when it took its place.
  bool ReadAgain(const std::string& folder = "C:\\Work\\") {
    RefillSource source{folder, StartListSearch(fake, folder), &items};
    PreparedList prepared;
    if (!PrepareList(fake, source, prepared)) return false;
    return ApplyPrepared(std::move(prepared), items) != Applied::Dropped;
  }

  // The list as a fill of its own would show it.
  std::vector<std::string> Filled(const std::string& folder = "C:\\Work\\") {
    ListItems fresh;
    FillFileList(fake, folder, fresh);
    return Shown(fresh);
  }

  FakePlatform fake;
  ListItems items;
};

// After every kind of change the list read again is what a fill of its own gives, marks
// cleared, in one notification: entries changed in their places keep the selection, any other
// change replaces the list as a whole, without a selection.
TEST_F(ListRefillTest, ReadAgainShowsWhatAFillShows) {
  const FileTime t1 = FakePlatform::Time(2001, 2, 3, 4, 5, 6);
  const FileTime t2 = FakePlatform::Time(2011, 2, 3, 4, 5, 6);
  for (const char* name : {"b.txt", "A.txt", "a1", "_x", "\xE3\x82\xA2", "Zed", "keep me"})
    fake.AddFile(std::string("C:\\Work\\") + name, 10, t1);
  fake.AddFolder("C:\\Work\\Sub", faDirectory, t1);
  FillFileList(fake, "C:\\Work\\", items);

  struct Step {
    const char* what;
    std::function<void()> change;
    bool inPlace = false;
  };
  const Step steps[] = {
      {"nothing", [] {}, true},
      {"a file added first, last and between",
       [&] {
         fake.AddFile("C:\\Work\\0first", 1, t1);
         fake.AddFile("C:\\Work\\\xEF\xBD\xB1last", 1, t1);
         fake.AddFile("C:\\Work\\a0", 1, t1);
       }},
      {"files removed", [&] { fake.Remove("C:\\Work\\A.txt"), fake.Remove("C:\\Work\\Zed"); }},
      {"a time and a size changed",
       [&] {
         fake.Remove("C:\\Work\\b.txt");
         fake.AddFile("C:\\Work\\b.txt", 10, t2);
         fake.Remove("C:\\Work\\_x");
         fake.AddFile("C:\\Work\\_x", 5000, t1);
       },
       true},
      {"a file became a folder",
       [&] {
         fake.Remove("C:\\Work\\a1");
         fake.AddFolder("C:\\Work\\a1", faDirectory, t1);
       }},
      {"a name changed its case",
       [&] {
         fake.Remove("C:\\Work\\b.txt");
         fake.AddFile("C:\\Work\\B.TXT", 10, t2);
       },
       true},
      {"everything removed",
       [&] {
         fake.Remove("C:\\Work");
         fake.AddFolder("C:\\Work");
       }},
      {"everything new", [&] {
         for (int i = 0; i < 40; ++i) fake.AddFile("C:\\Work\\n" + std::to_string(i), i, t2);
       }}};
  Counter counter;
  items.SetObserver(&counter);
  for (const Step& step : steps) {
    step.change();
    items.SetSelected(items.Count() > 0 ? 0 : -1);
    for (std::size_t i = 0; i < items.Count(); ++i) items.SetImageIndex(i, cmSame);
    const int resets = counter.resets, inPlace = counter.inPlace;
    const int selected = items.Selected();
    ASSERT_TRUE(ReadAgain()) << step.what;
    EXPECT_EQ(counter.resets, resets + (step.inPlace ? 0 : 1)) << step.what;
    EXPECT_EQ(counter.inPlace, inPlace + (step.inPlace ? 1 : 0)) << step.what;
    EXPECT_EQ(items.Selected(), step.inPlace ? selected : -1) << step.what;
    EXPECT_EQ(Shown(items), Filled()) << step.what;
  }
  items.SetObserver(nullptr);
}

// Random folders changed at random: the list read again always equals a fill of its own.
TEST_F(ListRefillTest, RandomChangesAgreeWithAFill) {
  const std::vector<std::string> pieces = {"a", "A", "b", "Z", "_", ".", "1", "\xEF\xBD\xB1",
                                           "\xE3\x81\x82", "\xFF", "longer-part-"};
  std::mt19937 random(11);
  std::set<std::string> present;
  const auto name = [&] {
    std::string made;
    const auto length = 1 + random() % 4;
    for (unsigned k = 0; k < length; ++k) made += pieces[random() % pieces.size()];
    return made == "." || made == ".." ? std::string("dot") : made;
  };
  for (int round = 0; round < 30; ++round) {
    for (int change = 0; change < 40; ++change) {
      const std::string n = name();
      if (present.count(n)) {
        fake.Remove("C:\\Work\\" + n);
        present.erase(n);
      } else if (random() % 5 == 0) {
        fake.AddFolder("C:\\Work\\" + n, faDirectory, FakePlatform::Time(2000 + round, 1, 1, 0, 0, 0));
        present.insert(n);
      } else {
        fake.AddFile("C:\\Work\\" + n, static_cast<std::int64_t>(random() % 5000), FakePlatform::Time(2000 + round % 3, 1, 1, 0, 0, 0));
        present.insert(n);
      }
    }
    ASSERT_TRUE(ReadAgain());
    ASSERT_EQ(Shown(items), Filled()) << "round " << round;
  }
}

// A prepared list is not put in place of a list that was filled since it was matched with it.
TEST_F(ListRefillTest, ListFilledMeanwhileIsLeftAsItIs) {
  fake.AddFile("C:\\Work\\a.txt");
  FillFileList(fake, "C:\\Work\\", items);
  RefillSource source{"C:\\Work\\", StartListSearch(fake, "C:\\Work\\"), &items};
  PreparedList prepared;
  ASSERT_TRUE(PrepareList(fake, source, prepared));
  fake.AddFile("C:\\Work\\b.txt");
  FillFileList(fake, "C:\\Work\\", items);
  EXPECT_EQ(ApplyPrepared(std::move(prepared), items), Applied::Dropped);
  EXPECT_EQ(items.Count(), 2u);
}

// A folder that cannot be read, and no folder at all, give an empty list.
TEST_F(ListRefillTest, UnreadableFolderEmptiesTheList) {
  fake.AddFile("C:\\Work\\a.txt");
  for (const char* folder : {"C:\\Missing\\", ""}) {
    FillFileList(fake, "C:\\Work\\", items);
    ASSERT_TRUE(ReadAgain(folder)) << folder;
    EXPECT_EQ(items.Count(), 0u) << folder;
  }
}

// The background reading hands over what it read, or nothing once it was stopped; whatever
// replaces a list first stops a reading that looks at it.
TEST_F(ListRefillTest, BackgroundReadingTakenOrStopped) {
  for (int i = 0; i < 2000; ++i) fake.AddFile("C:\\Work\\f" + std::to_string(i));
  ListItems other;
  BackgroundRefill refill;
  std::atomic<int> done{0};
  std::vector<RefillSource> sources;
  sources.push_back({"C:\\Work\\", StartListSearch(fake, "C:\\Work\\"), &items});
  sources.push_back({"", nullptr, &other});
  refill.Start(fake, std::move(sources), [&] { ++done; });
  std::vector<PreparedList> taken = refill.Take();
  EXPECT_EQ(done.load(), 1);
  ASSERT_EQ(taken.size(), 2u);
  ASSERT_EQ(ApplyPrepared(std::move(taken[0]), items), Applied::Replaced);
  EXPECT_EQ(Shown(items), Filled());
  EXPECT_FALSE(refill.Running());

  items.SetBeforeReplace([&] { refill.Stop(); });
  std::vector<RefillSource> again;
  again.push_back({"C:\\Work\\", StartListSearch(fake, "C:\\Work\\"), &items});
  refill.Start(fake, std::move(again), {});
  items.Clear();  // stops the reading first
  EXPECT_FALSE(refill.Running());
  EXPECT_TRUE(refill.Take().empty());
}

}  // namespace
}  // namespace tandrel
