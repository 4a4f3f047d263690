// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>

#include "tests/fake/FakePlatform.h"

namespace tandrel {
namespace {

// Checks how a folder's entries become list rows: the size and time texts, the order of the rows,
// and the filling of the list. The plain tests call the text and comparison functions directly
// with tables of cases. The fixture tests put entries into a fake platform, let FillFileList
// search it, and read the rows back from the shared list. The fake must hold its entries before
// the fill, and a later change to it shows only after another fill.
constexpr std::int64_t kHour = 3600;

// Counts each kind of notice apart, so that a test can tell one wholesale replacement of the list
// from a run of changes to single rows.
struct Counter : ListItems::Observer {
  int resets = 0, marks = 0, selections = 0;
  void ListReset() override { ++resets; }
  void MarksChanged() override { ++marks; }
  void SelectionChanged() override { ++selections; }
};

class FileListTest : public ::testing::Test {
 protected:
  FileListTest() {
    fake.AddDrive('C');
    fake.AddFolder("C:\\Work");
  }

  // Refills the shared list, so rows of an earlier call are gone. The folder text ends with a
  // backslash because the search pattern is made by putting `*.*` straight after it.
  std::vector<std::string> Captions(const std::string& folder = "C:\\Work\\") {
    FillFileList(fake, folder, items);
    std::vector<std::string> names;
    for (const auto& item : items.Items()) names.push_back(item.Caption);
    return names;
  }

  FakePlatform fake;
  ListItems items;
};

TEST(SizeText, KilobytesRoundedUpFromTheFullSize) {
  // A started kilobyte counts whole, and an empty file still shows 1KB. The last row is 5242880 KB
  // plus 12345 bytes; those are 12.06 KB, so 13, which gives 5242893KB. The sizes around
  // 2147483648 and above fail if the size passes through 32 signed bits.
  const struct {
    std::int64_t size;
    const char* text;
  } cases[] = {
      {0, "1KB"},
      {1, "1KB"},
      {1024, "1KB"},
      {1025, "2KB"},
      {2048, "2KB"},
      {2049, "3KB"},
      {1048576, "1024KB"},
      {2147483647, "2097152KB"},
      {2147483648, "2097152KB"},
      {3221225472, "3145728KB"},
      {(std::int64_t{5} << 30) + 12345, "5242893KB"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.size), c.text) << c.size;
}

// Compares bytes, so full-width look-alikes fail. The nine half-width characters take three bytes
// each and the space one, 28 in all; the voiced mark at the end is a character of its own.
TEST(FolderLabel, IsTheTenHalfWidthCharacters) {
  // ﾌ ｧ ｲ ﾙ, a space, ﾌ ｫ ﾙ ﾀ ﾞ
  EXPECT_EQ(std::string(kFolderLabel),
            "\xEF\xBE\x8C\xEF\xBD\xA7\xEF\xBD\xB2\xEF\xBE\x99\x20"
            "\xEF\xBE\x8C\xEF\xBD\xAB\xEF\xBE\x99\xEF\xBE\x80\xEF\xBE\x9E");
}

TEST(TimeText, LocalTimeToTheSecond) {
  // The offset is applied before the date is split, so day, month and year can all change, and
  // fractions of a second are dropped, not rounded. 20:00:59.999 on 28 February 2024 plus 5:30
  // gives 01:30:59 on the 29th. The last row would be 08:00 on 1 January 1601 in local time, yet
  // stays unknown because its universal time is before 1601.
  const struct {
    std::int64_t offsetSeconds;
    FileTime utc;
    const char* text;
  } cases[] = {
      {0, FakePlatform::Time(1998, 7, 5, 9, 3, 7, 900), "1998/07/05 09:03:07"},
      {9 * kHour, FakePlatform::Time(1998, 7, 5, 0, 3, 7, 999), "1998/07/05 09:03:07"},
      {-5 * kHour, FakePlatform::Time(2000, 1, 1, 2, 0, 0), "1999/12/31 21:00:00"},
      {5 * kHour + 1800, FakePlatform::Time(2024, 2, 28, 20, 0, 59, 999), "2024/02/29 01:30:59"},
      {0, FakePlatform::Time(1601, 1, 1, 0, 0, 0), "1601/01/01 00:00:00"},
      {0, FakePlatform::Time(9999, 12, 31, 23, 59, 59, 999), "9999/12/31 23:59:59"},
      // "%02d" writes a five-digit year in full.
      {0, FakePlatform::Time(10000, 1, 1, 0, 0, 0), "10000/01/01 00:00:00"},
      // Before 1601, in universal or in local time: the calendar cannot hold it.
      {0, FakePlatform::Time(1600, 12, 31, 23, 59, 59), kUnknownTimeText},
      {-1 * kHour, FakePlatform::Time(1601, 1, 1, 0, 30, 0), kUnknownTimeText},
      {9 * kHour, FakePlatform::Time(1600, 12, 31, 23, 0, 0), kUnknownTimeText},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.SetLocalOffsetSeconds(c.offsetSeconds);
    EXPECT_EQ(TimeText(fake, c.utc), c.text) << c.text << " at offset " << c.offsetSeconds;
  }
}

TEST(TimeText, AgreesWithTheCalendarFieldsOverTheWholeRange) {
  FakePlatform fake;
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 random(1);
  const FileTime year10000 = FakePlatform::Time(10000, 1, 1, 0, 0, 0);
  for (int k = 0; k < 200000; ++k) {
    // Half of them with four-digit years, half anywhere the calendar reaches.
    const FileTime t = k % 2 ? random() % year10000 : random() >> 1;
    // These fields are in universal time and are compared with a local text, so the fake has to
    // keep its default offset of zero here.
    SystemTime st;
    ASSERT_TRUE(FileTimeToSystemTime(t, st));
    char expected[48];
    std::snprintf(expected, sizeof expected, "%02d/%02d/%02d %02d:%02d:%02d", st.Year, st.Month,
                  st.Day, st.Hour, st.Minute, st.Second);
    ASSERT_EQ(TimeText(fake, t), expected) << t;
  }
}

// With the year first and fixed widths, comparing two texts as strings puts the earlier time
// first. The unknown text needs the same length to fit this form, and must compare below the
// earliest time the calendar can show.
TEST(TimeText, UnknownTimeHasTheFormAndSortsFirst) {
  FakePlatform fake;
  const std::string unknown = kUnknownTimeText;
  const std::string earliest = TimeText(fake, FakePlatform::Time(1601, 1, 1, 0, 0, 0));
  EXPECT_EQ(unknown.size(), earliest.size());
  EXPECT_LT(unknown, earliest);
}

TEST(ListEntryTexts, TheLongestTextsOfAnEntryAreKeptWholeAndALongerOneIsRefused) {
  FakePlatform fake;
  fake.SetLocalOffsetSeconds(14 * kHour);
  // The largest 63-bit time. Below it is used as it stands, where adding 14 hours passes the
  // signed range, and also 14 hours earlier, where the local time lands exactly on it.
  const FileTime latest = ~FileTime{0} >> 1;
  const std::string longest[] = {
      kFolderLabel,
      SizeText(INT64_MAX),
      kUnreadableSizeText,
      TimeText(fake, latest),
      TimeText(fake, latest - 14 * kHour * kFileTimeTicksPerSecond),
      kUnknownTimeText,
      kUnreadableTimeText,
  };
  // Compared both as kept and after turning it back into a string, so a text cut short would show
  // either way.
  for (const std::string& text : longest) {
    const ShortText kept(text);
    EXPECT_EQ(kept, text);
    EXPECT_EQ(std::string(kept), text);
  }
  // One character over the capacity is the shortest text refused. It throws and is not cut, so a
  // longer format would be noticed.
  EXPECT_THROW(ShortText(std::string(ShortText::kCapacity + 1, '9')), std::length_error);
}

TEST(ListViewCompare, ListOrder) {
  // Letters a to z compare as A to Z: `_` (0x5F) lies between `Z` (0x5A) and `z` (0x7A), so it
  // follows both only because of that folding. The literals starting with \x80 are split because
  // a, b and c are hex digits and would otherwise join the escape.
  const struct {
    const char* a;
    int kindA;
    const char* b;
    int kindB;
    int expected;
  } cases[] = {
      {"zeta", ekFolder, "A.txt", ekFile, -1},           // folders first
      {"b", ekFolder, "a", ekFolder, 1},
      {"A.txt", ekFile, "a1", ekFile, -1},                // dot before digit
      {"a1", ekFile, "b.txt", ekFile, -1},
      {"Readme", ekFile, "README", ekFile, 0},
      {"Readme", ekFolder, "README", ekFile, -1},
      {"Z", ekFile, "_", ekFile, -1},                     // "_" after "Z"
      {"_", ekFile, "z", ekFile, 1},                      // and after "z", taken as Z
      {"ab", ekFile, "abc", ekFile, -1},                  // a beginning first
      {"~", ekFile, "\xEF\xBD\xB1", ekFile, -1},          // half-width katakana after ASCII
      {"\xE3\x81\x82", ekFile, "\xE3\x82\xA2", ekFile, -1},  // あ before ア, by the bytes
      {"\xFF\xFE.bin", ekFile, "z", ekFile, 1},           // not UTF-8: by its bytes
      {"\x80" "abc", ekFile, "\x80" "ABC", ekFile, 0},
  };
  FakePlatform fake;
  for (const auto& c : cases) {
    const TListItem a{c.a, "", "", static_cast<std::int8_t>(c.kindA), cmNone};
    const TListItem b{c.b, "", "", static_cast<std::int8_t>(c.kindB), cmNone};
    EXPECT_EQ(ListViewCompare(a, b, fake), c.expected) << c.a << " / " << c.b;
    // Swapping the two sides must give the exact opposite, which a sort relies on. The results are
    // compared as exactly -1, 0 or 1, not just by sign.
    EXPECT_EQ(ListViewCompare(b, a, fake), -c.expected) << c.b << " / " << c.a;
  }
}

TEST(ListViewCompare, ListOrderInCp932) {
  // Here a character can be two bytes, and its second byte may look like an ASCII letter. In 0x83
  // 0x61 the 0x61 must not be folded to 0x41, or the third row would compare equal. The last row
  // folds the single `a` while leaving the trail byte alone.
  const struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"Z", "\xB1", -1},              // ｱ after ASCII
      {"\x82\xA0", "\x83\x41", -1},   // あ before ア: lead byte first
      {"\x83\x41", "\x83\x61", -1},   // ア before ヂ: a trail byte is not a letter here
      {"\x82\x60", "\x82\x81", -1},   // Ａ before ａ
      {"a\x83\x61", "A\x83\x61", 0},
  };
  FakePlatform fake;
  fake.SetCodePage(FakePlatform::CodePage::Cp932);
  for (const auto& c : cases) {
    const TListItem a{c.a, "", "", ekFile, cmNone};
    const TListItem b{c.b, "", "", ekFile, cmNone};
    EXPECT_EQ(ListViewCompare(a, b, fake), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(ListViewCompare(b, a, fake), -c.expected) << c.b << " / " << c.a;
  }
}

TEST_F(FileListTest, EntriesOfAFolder) {
  const FileTime t1 = FakePlatform::Time(1998, 7, 5, 9, 3, 7, 900);
  const FileTime t2 = FakePlatform::Time(2021, 12, 31, 23, 59, 59);
  fake.AddFile("C:\\Work\\big.iso", std::int64_t{3} << 30, t2);
  fake.AddFolder("C:\\Work\\Sub", faDirectory | faHidden | faSysFile, t1);
  fake.AddFile("C:\\Work\\.profile", 0, t1, faArchive | faHidden);
  fake.AddFile("C:\\Work\\io.sys", 1025, t1, faReadOnly | faHidden | faSysFile);
  fake.AddFolder("C:\\Work\\.cache", faDirectory | faHidden, t2);

  FillFileList(fake, "C:\\Work\\", items);

  // Folders come first although they were added between files, and `.` sorts before letters.
  // Hidden, system and read-only entries are listed like the others, and every row starts without
  // a mark.
  const std::vector<TListItem> expected = {
      {".cache", kFolderLabel, "2021/12/31 23:59:59", ekFolder, cmNone},
      {"Sub", kFolderLabel, "1998/07/05 09:03:07", ekFolder, cmNone},
      {".profile", "1KB", "1998/07/05 09:03:07", ekFile, cmNone},
      {"big.iso", "3145728KB", "2021/12/31 23:59:59", ekFile, cmNone},
      {"io.sys", "2KB", "1998/07/05 09:03:07", ekFile, cmNone},
  };
  ASSERT_EQ(items.Count(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(items[i].Caption, expected[i].Caption) << i;
    EXPECT_EQ(items[i].SubItem0, expected[i].SubItem0) << i;
    EXPECT_EQ(items[i].SubItem1, expected[i].SubItem1) << i;
    EXPECT_EQ(items[i].Data, expected[i].Data) << i;
    EXPECT_EQ(items[i].ImageIndex, expected[i].ImageIndex) << i;
  }
  // One search serves both folders and files; a second pass over the folder would show up here.
  EXPECT_EQ(fake.searches, std::vector<std::string>{"C:\\Work\\*.*"});
}

TEST_F(FileListTest, TimeTextUsesTheLocalOffset) {
  fake.SetLocalOffsetSeconds(9 * kHour);
  fake.AddFile("C:\\Work\\a", 1, FakePlatform::Time(1998, 7, 5, 0, 3, 7, 900));
  FillFileList(fake, "C:\\Work\\", items);
  ASSERT_EQ(items.Count(), 1u);
  EXPECT_EQ(items[0].SubItem1, "1998/07/05 09:03:07");
}

TEST_F(FileListTest, ListOrderOfAFolder) {
  // Added (and so searched) in an order unlike the list order.
  for (const char* name : {"b.txt", "_x", "\xEF\xBD\xB1", "A.txt", "\xFF\xFE.bin", "Zed", "a1",
                           "\xE3\x82\xA2", "\xE3\x81\x82"})
    fake.AddFile(std::string("C:\\Work\\") + name);
  fake.AddFolder("C:\\Work\\zeta");
  fake.AddFolder("C:\\Work\\Alpha");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Alpha", "zeta", "A.txt", "a1", "b.txt", "Zed",
                                                  "_x", "\xE3\x81\x82", "\xE3\x82\xA2",
                                                  "\xEF\xBD\xB1", "\xFF\xFE.bin"}));
}

// The two names compare equal, so the comparison alone leaves their order open. They are added in
// opposite orders in the two folders, and both lists must still come out alike.
TEST_F(FileListTest, NamesEqualInListOrderKeepOneOrder) {
  fake.AddFile("C:\\Work\\Readme");
  fake.AddFile("C:\\Work\\README");
  fake.AddFolder("C:\\Other");
  fake.AddFile("C:\\Other\\README");
  fake.AddFile("C:\\Other\\Readme");
  EXPECT_EQ(Captions("C:\\Work\\"), (std::vector<std::string>{"README", "Readme"}));
  EXPECT_EQ(Captions("C:\\Other\\"), (std::vector<std::string>{"README", "Readme"}));
}

TEST_F(FileListTest, SortedOrderAgreesWithListViewCompare) {
  // Many names from a small alphabet, so that equal prefixes, case twins, names that are the
  // beginning of others and bytes above 0x7F all occur.
  const std::vector<std::string> pieces = {"a", "A", "b", "Z", "_", ".", "1", "\xEF\xBD\xB1",
                                           "\xE3\x81\x82", "\xFF", "\x80", "longer-part-"};
  std::mt19937 random(7);
  std::set<std::string> made;
  while (made.size() < 1500) {
    std::string name;
    const auto length = 1 + random() % 6;
    for (unsigned k = 0; k < length; ++k) name += pieces[random() % pieces.size()];
    // The insertion comes last, so a name that is skipped as `.` or `..` is not recorded. The set
    // therefore holds exactly the names added to the fake, and its size can be checked against the
    // row count.
    if (name == "." || name == ".." || !made.insert(name).second) continue;
    if (random() % 4 == 0)
      fake.AddFolder("C:\\Work\\" + name);
    else
      fake.AddFile("C:\\Work\\" + name);
  }
  FillFileList(fake, "C:\\Work\\", items);
  ASSERT_EQ(items.Count(), made.size());
  // Checking neighbours is enough for a sorted list. Zero is allowed because case twins compare
  // equal.
  for (std::size_t i = 1; i < items.Count(); ++i)
    ASSERT_LE(ListViewCompare(items[i - 1], items[i], fake), 0)
        << items[i - 1].Caption << " / " << items[i].Caption;
}

TEST_F(FileListTest, EmptyListWithoutAMessage) {
  fake.AddFolder("C:\\Empty");
  fake.AddFolder("C:\\Locked");
  fake.failingSearches.insert("C:\\Locked\\");
  fake.AddFile("C:\\Work\\old.txt");
  // An empty folder, a missing one, one whose search fails, an absent drive and an empty text all
  // end alike. The list is filled with one row before each, so a count of zero proves that the old
  // row was cleared.
  for (const char* folder : {"C:\\Empty\\", "C:\\Missing\\", "C:\\Locked\\", "Q:\\", ""}) {
    FillFileList(fake, "C:\\Work\\", items);
    ASSERT_EQ(items.Count(), 1u);
    FillFileList(fake, folder, items);
    EXPECT_EQ(items.Count(), 0u) << folder;
  }
}

// Without a folder the pattern would be a bare `*.*`, so the fill has to stop before it searches.
TEST_F(FileListTest, EmptyFolderTextSearchesNothing) {
  FillFileList(fake, "", items);
  EXPECT_TRUE(fake.searches.empty());
}

TEST_F(FileListTest, FillReplacesTheListWithOneResetAndNoSelection) {
  fake.AddFile("C:\\Work\\a.txt");
  fake.AddFile("C:\\Work\\b.txt");
  FillFileList(fake, "C:\\Work\\", items);
  items.SetImageIndex(0, cmSame);
  items.SetSelected(1);
  // Attached only after the first fill, the mark and the selection, so the counts come from the
  // second fill alone.
  Counter counter;
  items.SetObserver(&counter);

  fake.Remove("C:\\Work\\a.txt");
  fake.AddFile("C:\\Work\\c.txt");
  FillFileList(fake, "C:\\Work\\", items);

  // Row 0 was marked and row 1, b.txt, was selected. After the refill b.txt moves to row 0 and
  // carries neither over, and the cleared mark is covered by the reset, not reported separately.
  EXPECT_EQ(counter.resets, 1);
  EXPECT_EQ(counter.marks, 0);
  EXPECT_EQ(items.Selected(), -1);
  ASSERT_EQ(items.Count(), 2u);
  EXPECT_EQ(items[0].Caption, "b.txt");
  EXPECT_EQ(items[1].Caption, "c.txt");
  EXPECT_EQ(items[0].ImageIndex, cmNone);
  EXPECT_EQ(items[1].ImageIndex, cmNone);
}

}  // namespace
}  // namespace tandrel
