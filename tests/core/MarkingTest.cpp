// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Marking.h"

#include <gtest/gtest.h>

#include <utility>

#include "core/FileList.h"
#include "tests/fake/FakePlatform.h"

namespace tandrel {
namespace {

using Marks = std::vector<std::pair<std::string, int>>;

// Counts what a list tells its observer, with changed marks apart from a replaced list, so that a
// test can show that marking leaves the entries in place.
struct Counter : ListItems::Observer {
  int resets = 0, marks = 0;
  void ListReset() override { ++resets; }
  void MarksChanged() override { ++marks; }
  void SelectionChanged() override {}
};

// The tables fill this by position, as in {"f", t0703, false, 10}, so a field put in the middle
// would shift the values after it.
struct DiskEntry {
  std::string name;
  FileTime time = 0;
  bool folder = false;
  std::int64_t size = 0;
  bool unreadable = false;  // the search cannot read its details
};

// Two folders C:\U\ and C:\L\ of the fake disk, listed and marked as the two panes are.
class MarkingTest : public ::testing::Test {
 protected:
  MarkingTest() { fake.AddDrive('C'); }

  // Adds to what the folder already holds, so a test that reuses a folder removes it first. Size
  // and unreadable have no effect on entries that are folders.
  void Make(const std::string& folder, const std::vector<DiskEntry>& entries) {
    fake.AddFolder(folder);
    for (const auto& s : entries) {
      if (s.folder)
        fake.AddFolder(folder + "\\" + s.name, faDirectory, s.time);
      else
        fake.AddFile(folder + "\\" + s.name, s.size, s.time).detailsUnknown = s.unreadable;
    }
  }

  // Takes the entries from the fake disk through both lists to the marks. Both lists have to be
  // filled before the marking, because a namesake is kept as an index into the other list.
  void FillAndMark(const std::vector<DiskEntry>& upperEntries, const std::vector<DiskEntry>& lowerEntries) {
    Make("C:\\U", upperEntries);
    Make("C:\\L", lowerEntries);
    FillFileList(fake, "C:\\U\\", upper);
    FillFileList(fake, "C:\\L\\", lower);
    MarkListPair(upper, lower);
  }

  // Gives the marks in list order, so comparing them checks the order of the entries as well.
  static Marks MarksOf(const ListItems& items) {
    Marks marks;
    for (const auto& item : items.Items()) marks.emplace_back(item.Caption, item.ImageIndex);
    return marks;
  }

  FakePlatform fake;
  ListItems upper, lower;
};

// These two times are one second apart, 9:03:07 and 9:03:08, the smallest difference that gives a
// verdict.
const FileTime t0703 = FakePlatform::Time(1998, 7, 5, 9, 3, 7);
const FileTime t0708 = FakePlatform::Time(1998, 7, 5, 9, 3, 8);

// The row with "_" shows that letters fold to upper case: 0x5F is above A (0x41) but would be
// below a (0x61). The rows with 0x60 and 0x7B guard the ends of the range, since taking 0x20 from
// them would make them equal to "@" and "[".
TEST(CompareNames, FoldsTheLettersAToZOnly) {
  const struct {
    const char* upper;
    const char* lower;
    int expected;
  } cases[] = {
      {"README.TXT", "readme.txt", 0},
      {"a", "B", -1},
      {"_", "a", 1},            // "_" (0x5F) after A (0x41)
      {"`", "@", 1},            // 0x60 is not a letter
      {"{", "[", 1},            // 0x7B neither
      {"ab", "abc", -1},        // the name that ends first is the smaller
      {"abc", "AB", 1},
      {"", "", 0},
      {"", "a", -1},
      {"\x83\x41", "\x83\x61", 0},  // ア and ヂ in CP932: the trail byte is folded too
      {"\x82\x81", "\x82\x60", 1},  // ａ and Ａ: 0x81 is no letter
      {"\xC3\xA9", "\xC3\x89", 1},  // é and É in UTF-8: no locale
      {"\xFF", "\x7F", 1},          // bytes as unsigned values
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareNames(c.upper, c.lower), c.expected) << c.upper << " / " << c.lower;
    // Swapping the names must turn the sign and nothing else, or the result would depend on which
    // list is the upper one.
    EXPECT_EQ(CompareNames(c.lower, c.upper), -c.expected) << c.lower << " / " << c.upper;
  }
}

TEST_F(MarkingTest, Walk) {
  const FileTime t10a = FakePlatform::Time(2020, 1, 1, 10, 0, 0, 100);
  const FileTime t10b = FakePlatform::Time(2020, 1, 1, 10, 0, 0, 900);
  // The two times are one second apart, yet month, day, hour, minute and second are all smaller in
  // the later one. Only a comparison that puts the year first gets them right.
  const FileTime yearEnd = FakePlatform::Time(1999, 12, 31, 23, 59, 59);
  const FileTime yearStart = FakePlatform::Time(2000, 1, 1, 0, 0, 0);
  // Expected marks stand in list order, which need not be the order the entries are given in.
  // Where the list order and the name comparison disagree, a plain merge would go wrong: with C3
  // BC first above and C3 9C first below, it would pass by the lower name as the smaller one and
  // never pair it with the second upper name. In the row on unreadable details, one unreadable
  // side is enough to leave both files of a pair at cmNone.
  const struct {
    const char* title;
    std::vector<DiskEntry> upper, lower;
    Marks upperMarks, lowerMarks;
  } cases[] = {
      {"one list empty", {{"a", t0703}, {"b", t0703}}, {},
       {{"a", cmNoNamesake}, {"b", cmNoNamesake}}, {}},
      {"the other list empty", {}, {{"a", t0703}},
       {}, {{"a", cmNoNamesake}}},
      {"folders only above", {{"a", t0703, true}, {"b", t0703, true}}, {{"a", t0703}, {"c", t0703}},
       {{"a", cmNone}, {"b", cmNone}}, {{"a", cmNoNamesake}, {"c", cmNoNamesake}}},
      {"a folder is no namesake", {{"x", t0703}}, {{"x", t0703, true}},
       {{"x", cmNoNamesake}}, {{"x", cmNone}}},
      {"folders of both are passed by", {{"d", t0703, true}, {"x", t0703}},
       {{"d", t0703, true}, {"e", t0708, true}, {"x", t0703}},
       {{"d", cmNone}, {"x", cmSame}}, {{"d", cmNone}, {"e", cmNone}, {"x", cmSame}}},
      {"same second, other fractions", {{"f", t10a}}, {{"f", t10b}},
       {{"f", cmSame}}, {{"f", cmSame}}},
      {"same time, other sizes", {{"f", t0703, false, 10}}, {{"f", t0703, false, 99999}},
       {{"f", cmSame}}, {{"f", cmSame}}},
      {"upper older", {{"f", t0703}}, {{"f", t0708}},
       {{"f", cmOlder}}, {{"f", cmNewer}}},
      {"upper newer", {{"f", t0708}}, {{"f", t0703}},
       {{"f", cmNewer}}, {{"f", cmOlder}}},
      {"newer across a year", {{"f", yearStart}}, {{"f", yearEnd}},
       {{"f", cmNewer}}, {{"f", cmOlder}}},
      {"older across a year", {{"f", yearEnd}}, {{"f", yearStart}},
       {{"f", cmOlder}}, {{"f", cmNewer}}},
      {"merge", {{"a.txt", t0703}, {"c.txt", t0703}},
       {{"b.txt", t0703}, {"c.txt", t0703}, {"d.txt", t0703}},
       {{"a.txt", cmNoNamesake}, {"c.txt", cmSame}},
       {{"b.txt", cmNoNamesake}, {"c.txt", cmSame}, {"d.txt", cmNoNamesake}}},
      {"case of ASCII letters", {{"README.TXT", t0703}}, {{"readme.txt", t0708}},
       {{"README.TXT", cmOlder}}, {{"readme.txt", cmNewer}}},
      {"letters beyond a-z: the list order and the name comparison disagree",
       {{"\xC3\xBC" "ber.txt", t0703}, {"\xC3\x9C" "bung.txt", t0703}},
       {{"\xC3\xBC" "ber.txt", t0703}, {"\xC3\x9C" "bung.txt", t0708}},
       {{"\xC3\xBC" "ber.txt", cmSame}, {"\xC3\x9C" "bung.txt", cmOlder}},
       {{"\xC3\xBC" "ber.txt", cmSame}, {"\xC3\x9C" "bung.txt", cmNewer}}},
      {"the list order and the name comparison disagree at the first step of one list only",
       {{"\xC3\xBC" "ber.txt", t0703}, {"\xC3\x9C" "bung.txt", t0703}},
       {{"\xC3\x9C" "bung.txt", t0703}},
       {{"\xC3\xBC" "ber.txt", cmNoNamesake}, {"\xC3\x9C" "bung.txt", cmSame}},
       {{"\xC3\x9C" "bung.txt", cmSame}}},
      {"names equal but for case on one side: the same bytes pair first",
       {{"README", t0703}, {"Readme", t0708}}, {{"Readme", t0708}},
       {{"README", cmNoNamesake}, {"Readme", cmSame}}, {{"Readme", cmSame}}},
      // Otherwise they pair in list order, which puts equal names in the order of their bytes.
      {"names equal but for case on both sides, none the same bytes",
       {{"README", t0703}, {"Readme", t0708}}, {{"readme", t0708}, {"reADME", t0703}},
       {{"README", cmSame}, {"Readme", cmSame}}, {{"reADME", cmSame}, {"readme", cmSame}}},
      {"details that cannot be read give no verdict", {{"a", t0703, false, 0, true}, {"b", t0703}},
       {{"a", t0708}, {"b", t0703, false, 0, true}},
       {{"a", cmNone}, {"b", cmNone}}, {{"a", cmNone}, {"b", cmNone}}},
      {"names that are not UTF-8", {{"\xFF\xFE.bin", t0703}, {"\xC3(", t0703}},
       {{"\xFF\xFE.BIN", t0703}, {"\xC3(", t0708}},
       {{"\xC3(", cmOlder}, {"\xFF\xFE.bin", cmSame}},
       {{"\xC3(", cmNewer}, {"\xFF\xFE.BIN", cmSame}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The folders go before each row, since files of the row before would otherwise be listed too.
    fake.Remove("C:\\U");
    fake.Remove("C:\\L");
    FillAndMark(c.upper, c.lower);
    EXPECT_EQ(MarksOf(upper), c.upperMarks);
    EXPECT_EQ(MarksOf(lower), c.lowerMarks);
  }
}

// Where the file system of a folder folds case, a name of the other folder reaches the file of
// another spelling there: the two are namesakes. Where neither folds, the marking is as above.
TEST_F(MarkingTest, NamesThatAFoldingFileSystemTakesForOneArePaired) {
  // Says which of the two folders lies on a file system that folds case. One of them is enough for
  // the wider pairing.
  enum Folds { kNeither, kUpper, kLower, kBoth };
  const std::string AUml = "\xC3\x84", aUml = "\xC3\xA4";            // Ä ä
  const std::string Sigma = "\xCE\xA3", finalSigma = "\xCF\x82";     // Σ ς
  const std::string fullA = "\xEF\xBC\xA1", fulla = "\xEF\xBD\x81";  // Ａ ａ
  const std::string kelvin = "\xE2\x84\xAA";                         // K (Kelvin sign)
  // The rows also fix which pairing wins: the same bytes first, then names equal by a-z, then
  // names the file system takes for one. README and Readme against readme shows the second step:
  // README comes first in the list and takes readme, so Readme is left without a namesake although
  // the file system folds. The Kelvin sign, three bytes long, pairs with the single byte k, so
  // names of different lengths can be namesakes.
  const struct {
    const char* title;
    Folds folds;
    std::vector<DiskEntry> upper, lower;
    Marks upperMarks, lowerMarks;
  } cases[] = {
      {"the lower folder folds", kLower, {{AUml + ".txt", t0708}}, {{aUml + ".txt", t0703}},
       {{AUml + ".txt", cmNewer}}, {{aUml + ".txt", cmOlder}}},
      {"the upper folder folds", kUpper, {{aUml + ".txt", t0703}}, {{AUml + ".txt", t0708}},
       {{aUml + ".txt", cmOlder}}, {{AUml + ".txt", cmNewer}}},
      {"both fold", kBoth, {{AUml + ".txt", t0703}}, {{aUml + ".txt", t0703}},
       {{AUml + ".txt", cmSame}}, {{aUml + ".txt", cmSame}}},
      {"neither folds: only a-z are folded", kNeither, {{AUml + ".txt", t0703}},
       {{aUml + ".txt", t0703}},
       {{AUml + ".txt", cmNoNamesake}}, {{aUml + ".txt", cmNoNamesake}}},
      {"the same bytes still pair first", kLower,
       {{AUml + ".txt", t0703}, {aUml + ".txt", t0708}}, {{aUml + ".txt", t0708}},
       {{AUml + ".txt", cmNoNamesake}, {aUml + ".txt", cmSame}}, {{aUml + ".txt", cmSame}}},
      {"a name paired by a-z is not taken again", kLower,
       {{"README", t0703}, {"Readme", t0708}}, {{"readme", t0708}},
       {{"README", cmOlder}, {"Readme", cmNoNamesake}}, {{"readme", cmNewer}}},
      {"Greek sigma in all its forms", kLower, {{Sigma, t0703}}, {{finalSigma, t0703}},
       {{Sigma, cmSame}}, {{finalSigma, cmSame}}},
      {"full-width letters", kLower, {{fullA + ".txt", t0703}}, {{fulla + ".txt", t0703}},
       {{fullA + ".txt", cmSame}}, {{fulla + ".txt", cmSame}}},
      {"a letter that folds to an ASCII one", kUpper, {{kelvin, t0703}}, {{"k", t0708}},
       {{kelvin, cmOlder}}, {{"k", cmNewer}}},
      {"simple folding: sharp s is no SS", kLower, {{"stra\xC3\x9F" "e", t0703}}, {{"STRASSE", t0703}},
       {{"stra\xC3\x9F" "e", cmNoNamesake}}, {{"STRASSE", cmNoNamesake}}},
      {"a folded pair among others", kLower,
       {{"a.txt", t0703}, {AUml + "rger.txt", t0703}, {"z.txt", t0703}},
       {{aUml + "rger.txt", t0708}, {"b.txt", t0703}, {"z.txt", t0703}},
       {{"a.txt", cmNoNamesake}, {"z.txt", cmSame}, {AUml + "rger.txt", cmOlder}},
       {{"b.txt", cmNoNamesake}, {"z.txt", cmSame}, {aUml + "rger.txt", cmNewer}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    fake.Remove("C:\\U");
    fake.Remove("C:\\L");
    // The folders are made here, ahead of FillAndMark, so that folding can be set on them before
    // the lists are filled and marked.
    fake.AddFolder("C:\\U");
    fake.AddFolder("C:\\L");
    if (c.folds == kUpper || c.folds == kBoth) fake.SetFoldsCase("C:\\U");
    if (c.folds == kLower || c.folds == kBoth) fake.SetFoldsCase("C:\\L");
    FillAndMark(c.upper, c.lower);
    EXPECT_EQ(MarksOf(upper), c.upperMarks);
    EXPECT_EQ(MarksOf(lower), c.lowerMarks);
    // Namesakes have to point at each other: the entry that an index leads to must hold the index
    // of the entry it came from. That index is worked out from the item's address within its own
    // list, so the loop has to go by reference and not by copy.
    for (const ListItems* list : {&upper, &lower})
      for (const auto& item : list->Items()) {
        const ListItems& other = list == &upper ? lower : upper;
        // The rows of this table hold readable files only, so an entry is either without a
        // namesake or paired. A folder is marked cmNone and would take the other branch, where a
        // negative index would reach outside the list.
        if (item.ImageIndex == cmNoNamesake) EXPECT_EQ(item.Namesake, -1) << item.Caption;
        else EXPECT_EQ(other[static_cast<std::size_t>(item.Namesake)].Namesake,
                       static_cast<int>(&item - list->Items().data()))
            << item.Caption;
      }
  }
}

// Report.txt and report.txt are linked although their times differ, as the link goes by name
// alone. Readme goes to the lower Readme with the same bytes, so README, equal but for case, gets
// none.
TEST_F(MarkingTest, EachFileKnowsItsNamesake) {
  FillAndMark({{"Report.txt", t0703}, {"a", t0703}, {"README", t0703}, {"Readme", t0703}},
              {{"report.txt", t0708}, {"b", t0703}, {"Readme", t0703}});
  // Gives the caption of the namesake, or "-" where there is none. A name missing from the list
  // gives another text, so a misspelled name cannot pass for a file without a namesake.
  const auto namesakeOf = [](const ListItems& items, const ListItems& other, const std::string& name) {
    for (const auto& item : items.Items())
      if (item.Caption == name)
        return item.Namesake < 0 ? std::string("-")
                                 : std::string(other[static_cast<std::size_t>(item.Namesake)].Caption);
    return std::string("not listed");
  };
  EXPECT_EQ(namesakeOf(upper, lower, "Report.txt"), "report.txt");
  EXPECT_EQ(namesakeOf(lower, upper, "report.txt"), "Report.txt");
  EXPECT_EQ(namesakeOf(upper, lower, "Readme"), "Readme");
  EXPECT_EQ(namesakeOf(upper, lower, "README"), "-");
  EXPECT_EQ(namesakeOf(upper, lower, "a"), "-");
  EXPECT_EQ(namesakeOf(lower, upper, "b"), "-");
}

TEST_F(MarkingTest, Cp932NamesFoldByteByByte) {
  fake.SetCodePage(FakePlatform::CodePage::Cp932);
  // ア and ａ above, ヂ and Ａ below.
  FillAndMark({{"\x83\x41", t0703}, {"\x82\x81", t0703}},
              {{"\x83\x61", t0703}, {"\x82\x60", t0703}});
  // The list puts 0x82 before 0x83, the reverse of the order added. The trail byte 0x61 folds to
  // 0x41, so two different characters become namesakes. The bytes 0x81 and 0x60 are both outside
  // a-z and stay apart, though they are the small and capital form of one letter.
  EXPECT_EQ(MarksOf(upper), (Marks{{"\x82\x81", cmNoNamesake}, {"\x83\x41", cmSame}}));
  EXPECT_EQ(MarksOf(lower), (Marks{{"\x82\x60", cmNoNamesake}, {"\x83\x61", cmSame}}));
}

TEST_F(MarkingTest, BothEmptyTouchesNothing) {
  FillAndMark({}, {});
  // The counters are attached after the first marking, so they count the second call alone.
  Counter upperCounter, lowerCounter;
  upper.SetObserver(&upperCounter);
  lower.SetObserver(&lowerCounter);
  MarkListPair(upper, lower);
  EXPECT_EQ(upperCounter.marks + lowerCounter.marks, 0);
}

TEST_F(MarkingTest, EachListIsNotifiedOnce) {
  FillAndMark({{"a", t0703}, {"b", t0703}, {"c", t0703}}, {{"b", t0708}});
  Counter upperCounter, lowerCounter;
  upper.SetObserver(&upperCounter);
  lower.SetObserver(&lowerCounter);
  MarkListPair(upper, lower);
  // One notification per list, not per entry: the upper list has three entries and the lower has
  // one. The second marking arrives at the marks already set and still notifies both lists.
  EXPECT_EQ(upperCounter.marks, 1);
  EXPECT_EQ(lowerCounter.marks, 1);
  EXPECT_EQ(upperCounter.resets + lowerCounter.resets, 0);
}

TEST_F(MarkingTest, ARefillOfOneListRemarksTheOther) {
  FillAndMark({{"a.txt", t0703}}, {{"a.txt", t0703}, {"b.txt", t0703}});
  ASSERT_EQ(MarksOf(lower), (Marks{{"a.txt", cmSame}, {"b.txt", cmNoNamesake}}));
  // A copy, because the marking below changes the entries of the lower list in their places.
  const std::vector<TListItem> lowerBefore = lower.Items();

  // Adding a file under a name already there gives it the new time, so a.txt is now one second
  // newer than its namesake below.
  fake.AddFile("C:\\U\\a.txt", 0, t0708);
  fake.AddFile("C:\\U\\b.txt", 0, t0703);
  FillFileList(fake, "C:\\U\\", upper);
  // The fill alone leaves the other list as it was, marks included.
  EXPECT_EQ(MarksOf(lower), (Marks{{"a.txt", cmSame}, {"b.txt", cmNoNamesake}}));
  // A fresh fill starts without marks, so until the next marking the two lists do not agree about
  // their files.
  EXPECT_EQ(MarksOf(upper), (Marks{{"a.txt", cmNone}, {"b.txt", cmNone}}));

  // Marking works on the pair: although the upper list alone was read again, a.txt below turns
  // from same to older and b.txt gains a namesake.
  MarkListPair(upper, lower);
  EXPECT_EQ(MarksOf(upper), (Marks{{"a.txt", cmNewer}, {"b.txt", cmSame}}));
  EXPECT_EQ(MarksOf(lower), (Marks{{"a.txt", cmOlder}, {"b.txt", cmSame}}));
  ASSERT_EQ(lower.Count(), lowerBefore.size());
  // Caption, both texts and Data must survive the marking. ImageIndex is left out, as it is the
  // mark itself and has changed.
  for (std::size_t i = 0; i < lowerBefore.size(); ++i) {
    EXPECT_EQ(lower[i].Caption, lowerBefore[i].Caption);
    EXPECT_EQ(lower[i].SubItem0, lowerBefore[i].SubItem0);
    EXPECT_EQ(lower[i].SubItem1, lowerBefore[i].SubItem1);
    EXPECT_EQ(lower[i].Data, lowerBefore[i].Data);
  }
}

}  // namespace
}  // namespace tandrel
