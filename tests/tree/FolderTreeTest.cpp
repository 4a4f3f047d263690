// SPDX-License-Identifier: GPL-3.0-or-later
// Node paths, opening a node (reading its subfolders), the probe child and the order of nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/tree/TreeTestSupport.h"

namespace tandrel {
namespace {

using testing::FindNode;
using testing::OpenNodes;
using testing::Pane;
using testing::SortedEverywhere;
using testing::Texts;
using Strings = std::vector<std::string>;

// Checks what opening a node does to its tree: the folder is searched again, its children are
// replaced by the subfolders found, each of these gets at most one probe child, and the tree is
// sorted. A test fills the fake platform, calls BuildDrives for the starting tree, and then opens
// nodes through the pane, whose expansion handling reads the disk only while `enabled` is true.
// BuildDrives empties the lists of searches and openings, so later comparisons see only the test's
// own steps.
class FolderTreeTest : public ::testing::Test {
 protected:
  FolderTreeTest() { platform.AddDrive('C'); }
  void TearDown() override { pane.mirror.ExpectWholeTree(); }

  // Drive nodes with their placeholders, as the start-up leaves drives off the stored path.
  void BuildDrives(const std::string& storedFolder = "") {
    // The build needs the flag off and the tests need it on, so the old value is put back
    // afterwards.
    const bool was = enabled;
    enabled = false;
    BuildDriveTree(platform, pane.items, pane.images, storedFolder);
    enabled = was;
    // `changes` is not emptied here, so a test that passes a stored folder finds its selection as
    // the first entry.
    platform.searches.clear();
    pane.opened.clear();
  }
  TTreeNode* Node(const std::string& path) {
    TTreeNode* node = FindNode(pane.items, path);
    EXPECT_NE(node, nullptr) << "no node " << path;
    return node;
  }
  // Returns false when the node stays closed, as it does when the folder turns out to have nothing
  // to show.
  bool Open(const std::string& path) { return pane.items.Expand(Node(path)); }

  FakePlatform platform;
  bool enabled = true;
  Pane pane{platform, enabled};
};

TEST_F(FolderTreeTest, TheNodePathJoinsTheTextsFromTheDriveDownEachWithABackslash) {
  struct Case {
    Strings texts;
    std::string path;
  };
  // The texts are joined byte for byte: 95 5C is followed by another 5C, although the text already
  // ends in that byte.
  const std::vector<Case> cases = {
      {{"D:"}, "D:\\"},
      {{"D:", "A", "B"}, "D:\\A\\B\\"},
      {{"C:", "Program Files", "a.b"}, "C:\\Program Files\\a.b\\"},
      {{"C:", "\x95\x5C", "\x83\x5C"}, "C:\\\x95\x5C\\\x83\x5C\\"},  // 表, ソ in CP932
      {{"C:", "\xE6\x97\xA5\xE6\x9C\xAC"}, "C:\\\xE6\x97\xA5\xE6\x9C\xAC\\"},  // 日本 in UTF-8
  };
  for (const Case& t : cases) {
    TTreeNode* node = nullptr;
    // Starts from null, so the first text becomes a root and each further text a child of the node
    // before it.
    for (const std::string& text : t.texts) node = pane.items.AddChild(node, text);
    EXPECT_EQ(GetNodePath(node), t.path);
  }
}

TEST_F(FolderTreeTest, OpeningListsHiddenFoldersButNeverSystemFoldersFilesOrDots) {
  struct Entry {
    const char* name;
    std::uint32_t attr;
    bool listed;
  };
  const std::vector<Entry> entries = {
      {"Plain", faDirectory, true},
      {"Hidden", faDirectory | faHidden, true},
      {"ReadOnly", faDirectory | faReadOnly, true},
      {"Archived", faDirectory | faArchive, true},
      {"System", faDirectory | faSysFile, false},
      {"HiddenSystem", faDirectory | faHidden | faSysFile, false},
      {"file.txt", faArchive, false},
      {"hidden.txt", faArchive | faHidden, false},
      {"VOLUME", faVolumeID, false},
  };
  platform.AddFolder("C:\\P");
  std::set<std::string> expected;
  for (const Entry& e : entries) {
    const std::string path = std::string("C:\\P\\") + e.name;
    if (e.attr & faDirectory)
      platform.AddFolder(path, e.attr);
    else
      platform.AddFile(path, 1, 0, e.attr);
    if (e.listed) expected.insert(e.name);
  }
  BuildDrives();

  ASSERT_TRUE(Open("C:\\"));
  ASSERT_TRUE(Open("C:\\P\\"));

  const Strings listed = Texts(Node("C:\\P\\"));
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
  // The set above would hide a folder listed twice; comparing the sizes does not.
  EXPECT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < Node("C:\\P\\")->Count(); ++i) {
    const TTreeNode* folder = Node("C:\\P\\")->Item(i);
    EXPECT_EQ(folder->ImageIndex(), kClosedFolderImage);
    EXPECT_EQ(folder->SelectedIndex(), kOpenFolderImage);
  }
}

TEST_F(FolderTreeTest, EachListedFolderGetsAProbeNamedAfterItsFirstSubfolderInSearchOrder) {
  struct Case {
    const char* folder;
    std::vector<std::pair<std::string, std::uint32_t>> contents;  // in search order
    Strings probe;
  };
  // The probe is the first entry of the search that is a folder and not a system one. In the last
  // case f.txt and sys are passed over and z is taken, although y would sort before it.
  const std::vector<Case> cases = {
      {"TwoSubfolders", {{"b", faDirectory}, {"a", faDirectory}}, {"b"}},
      {"OnlyFiles", {{"x.txt", faArchive}, {"y.txt", faArchive}}, {}},
      {"Empty", {}, {}},
      {"OnlyHidden", {{".cache", faDirectory | faHidden}}, {".cache"}},
      {"OnlySystem", {{"sys", faDirectory | faSysFile}}, {}},
      {"AfterFilesAndSystem",
       {{"f.txt", faArchive}, {"sys", faDirectory | faSysFile}, {"z", faDirectory}, {"y", faDirectory}},
       {"z"}},
  };
  for (const Case& t : cases) {
    platform.AddFolder(std::string("C:\\") + t.folder);
    for (const auto& [name, attr] : t.contents) {
      const std::string path = std::string("C:\\") + t.folder + "\\" + name;
      if (attr & faDirectory)
        platform.AddFolder(path, attr);
      else
        platform.AddFile(path, 1, 0, attr);
    }
  }
  platform.AddFolder("C:\\Unreadable\\inside");
  // The folder does have a subfolder, but a failed search counts like an empty one and leaves the
  // node without a probe.
  platform.failingSearches.insert("C:\\Unreadable\\");
  BuildDrives();

  ASSERT_TRUE(Open("C:\\"));

  for (const Case& t : cases) {
    SCOPED_TRACE(t.folder);
    const TTreeNode* folder = Node(std::string("C:\\") + t.folder + "\\");
    EXPECT_EQ(Texts(folder), t.probe);
    EXPECT_FALSE(folder->Expanded());
    if (folder->HasChildren()) {
      EXPECT_EQ(folder->Item(0)->ImageIndex(), -1) << "a probe has no pictures of its own";
      EXPECT_FALSE(folder->Item(0)->HasChildren());
    }
  }
  EXPECT_FALSE(Node("C:\\Unreadable\\")->HasChildren());

  // Opening replaces the probe b by the full list, so b appears once and the order is now the
  // sorted one.
  ASSERT_TRUE(Open("C:\\TwoSubfolders\\"));
  EXPECT_EQ(Texts(Node("C:\\TwoSubfolders\\")), (Strings{"a", "b"}));
}

TEST_F(FolderTreeTest, OpeningAFolderWithNothingToOpenLeavesItClosedWithoutAButton) {
  struct Case {
    const char* name;
    std::string node;
    std::function<void(FakePlatform&)> afterProbe;
  };
  const std::vector<Case> cases = {
      {"a drive that holds only files", "D:\\", [](FakePlatform&) {}},
      {"a folder whose subfolder went after its probe was made", "C:\\F\\",
       [](FakePlatform& p) { p.Remove("C:\\F\\sub"); }},
      {"a folder deleted after its node was made", "C:\\F\\",
       [](FakePlatform& p) { p.Remove("C:\\F"); }},
      {"a folder that cannot be read", "C:\\F\\",
       [](FakePlatform& p) { p.failingSearches.insert("C:\\F\\"); }},
      {"a drive that cannot be read", "D:\\",
       [](FakePlatform& p) { p.failingSearches.insert("D:\\"); }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // Two cases add a failing search, which would otherwise still be in force in the rounds after
    // them.
    platform.failingSearches.clear();
    platform.AddDrive('C');
    platform.AddDrive('D');
    platform.AddFile("D:\\readme.txt");
    platform.AddFolder("C:\\F\\sub");
    BuildDrives();
    ASSERT_TRUE(Open("C:\\"));
    // The button is only a promise: a drive has its placeholder without being searched, and F has
    // the probe made when C: was opened.
    ASSERT_TRUE(Node(t.node)->HasChildren()) << "a button before";
    // Has to come after C: was opened, because that opening makes the node of F and its probe from
    // what is on the disk.
    t.afterProbe(platform);
    platform.searches.clear();

    TTreeNode* node = Node(t.node);
    EXPECT_FALSE(pane.items.Expand(node));

    EXPECT_FALSE(node->Expanded());
    EXPECT_FALSE(node->HasChildren());
    // One search of the folder settles it; with no subfolder found there is nothing to probe. A
    // failed search, a deleted folder and an empty one all end the same way.
    EXPECT_EQ(platform.searches, Strings{t.node + "*.*"});
  }
}

TEST_F(FolderTreeTest, WhileTheWindowIsDisabledOpeningReadsNothingAndKeepsTheChildren) {
  platform.AddFolder("C:\\F\\sub");
  BuildDrives();
  ASSERT_TRUE(Open("C:\\"));
  TTreeNode* folder = Node("C:\\F\\");
  const TTreeNode* probe = folder->Item(0);
  platform.Remove("C:\\F\\sub");
  platform.searches.clear();
  enabled = false;

  // The subfolder is gone from the disk, so a reading would remove the probe and refuse to open.
  // That the node opens with the same child shows that nothing was read.
  EXPECT_TRUE(pane.items.Expand(folder));

  EXPECT_TRUE(folder->Expanded());
  ASSERT_EQ(folder->Count(), 1u);
  EXPECT_EQ(folder->Item(0), probe);
  EXPECT_TRUE(platform.searches.empty());
  // Called directly with false, because the true seen above could also be a fixed result.
  EXPECT_FALSE(TreeViewExpanding(platform, [] { return false; }, folder, false))
      << "the caller's flag comes back unchanged";
}

TEST_F(FolderTreeTest, ReopeningReadsTheFolderAgainAndClosesEveryDeeperLevel) {
  platform.AddFolder("C:\\A\\A1\\A1x\\deep");
  platform.AddFolder("C:\\Old");
  BuildDrives();
  for (const char* path : {"C:\\", "C:\\A\\", "C:\\A\\A1\\"}) ASSERT_TRUE(Open(path));
  pane.items.Select(Node("C:\\A\\A1\\A1x\\"));
  TTreeNode* a = Node("C:\\A\\");
  pane.items.Collapse(Node("C:\\"));
  platform.AddFolder("C:\\New");
  platform.Remove("C:\\Old");
  // Added after A1, so the search returns it second. It would sort first, yet the fresh probe
  // below A is still A1.
  platform.AddFolder("C:\\A\\A0");
  platform.searches.clear();

  ASSERT_TRUE(Open("C:\\"));

  EXPECT_EQ(Texts(Node("C:\\")), (Strings{"A", "New"}));
  EXPECT_EQ(Node("C:\\A\\"), a) << "a folder still there keeps its node";
  EXPECT_EQ(Texts(a), Strings{"A1"}) << "only a fresh probe below it";
  EXPECT_EQ(a->Item(0)->ImageIndex(), -1);
  EXPECT_FALSE(a->Item(0)->HasChildren());
  EXPECT_EQ(OpenNodes(pane.items), std::set<std::string>{"C:\\"});
  EXPECT_EQ(pane.items.Selected(), nullptr) << "the selected folder's node went with its level";
  // The one entry comes from the Select above; losing the selected node reports no change.
  EXPECT_EQ(pane.changes, Strings{"C:\\A\\A1\\A1x\\"});
  // One search for the level and one probe for each folder in it. A1 and the levels below it are
  // not read again, however deep the tree was open.
  EXPECT_EQ(platform.searches, (Strings{"C:\\*.*", "C:\\A\\*.*", "C:\\New\\*.*"}));
}

TEST_F(FolderTreeTest, ReReadingTheSelectedFolderThenSelectingAChildUnderTheGuard) {
  // The road of a double click on a folder in the list: re-read the current folder's node,
  // then select the child with the window disabled.
  platform.AddFolder("C:\\A\\Old");
  BuildDrives("C:\\A\\");
  TTreeNode* a = Node("C:\\A\\");
  ASSERT_EQ(pane.items.Selected(), a);
  enabled = true;
  ASSERT_TRUE(Open("C:\\A\\"));
  platform.AddFolder("C:\\A\\Fresh\\inner");
  platform.searches.clear();

  // Calls the expansion handler without Expand, so the children are read again but the node is not
  // opened; it even ends up closed although it was open before.
  EXPECT_TRUE(TreeViewExpanding(platform, [&] { return enabled; }, a));

  EXPECT_FALSE(a->Expanded());
  EXPECT_EQ(Texts(a), (Strings{"Fresh", "Old"}));
  // Only the children of A are replaced, so the selection on A itself survives.
  EXPECT_EQ(pane.items.Selected(), a);
  EXPECT_EQ(pane.changes, Strings{"C:\\A\\"});

  // Selecting Fresh opens its parent A. With the flag on, that would read A once more in the
  // middle of the selection.
  enabled = false;
  pane.items.Select(Node("C:\\A\\Fresh\\"));
  enabled = true;

  EXPECT_EQ(pane.changes, (Strings{"C:\\A\\", "C:\\A\\Fresh\\"}));
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(Texts(a), (Strings{"Fresh", "Old"}));
  // All three searches belong to the direct call: the list of A and a probe for each child, in
  // search order. The selection added none.
  EXPECT_EQ(platform.searches, (Strings{"C:\\A\\*.*", "C:\\A\\Old\\*.*", "C:\\A\\Fresh\\*.*"}));
}

TEST_F(FolderTreeTest, AfterAnyExpansionEveryLevelOfThatTreeIsInLocaleOrder) {
  struct Case {
    const char* name;
    std::string open;
  };
  for (const Case& t : {Case{"a drive with subfolders", "D:\\"},
                        Case{"a folder without subfolders", "C:\\B\\"}}) {
    SCOPED_TRACE(t.name);
    platform.AddDrive('C');
    platform.AddDrive('D');
    for (const char* path : {"C:\\m\\y", "C:\\m\\X", "C:\\m\\b", "C:\\m\\B", "C:\\B", "C:\\a",
                             "C:\\Z", "D:\\q", "D:\\P"})
      platform.AddFolder(path);
    BuildDrives("C:\\m\\y\\");
    // Without this check the test would prove nothing if the tree happened to be sorted from the
    // start.
    ASSERT_FALSE(SortedEverywhere(platform, pane.items)) << "the descent keeps search order";

    // The result is ignored, since C:\B has no subfolders and stays closed. The sort still
    // happens, and opening D: also sorts the levels under C:.
    pane.items.Expand(Node(t.open));

    EXPECT_TRUE(SortedEverywhere(platform, pane.items));
    EXPECT_EQ(Texts(Node("C:\\")), (Strings{"a", "B", "m", "Z"}));
    EXPECT_EQ(Texts(Node("C:\\m\\")), (Strings{"B", "b", "X", "y"}));
  }
}

TEST_F(FolderTreeTest, OpeningANodeSortsOnlyTheTreeThatHoldsIt) {
  for (const char* path : {"C:\\b", "C:\\a"}) platform.AddFolder(path);
  platform.AddDrive('D');
  Pane lower(platform, enabled);
  // Both panes use this flag. If it were on, selecting b would open C: in the lower tree, read it
  // again and sort it, and the search order checked below would be lost.
  enabled = false;
  BuildDriveTree(platform, lower.items, lower.images, "C:\\b\\");
  enabled = true;
  BuildDrives();

  ASSERT_TRUE(Open("C:\\"));

  EXPECT_EQ(Texts(FindNode(lower.items, "C:\\")), (Strings{"b", "a"}));
  lower.mirror.ExpectWholeTree();
}

TEST_F(FolderTreeTest, SelectingWithTheWindowEnabledReadsTheAncestorsAndMayLoseTheNode) {
  platform.AddFolder("C:\\A\\B");
  BuildDrives();
  for (const char* path : {"C:\\", "C:\\A\\"}) ASSERT_TRUE(Open(path));
  // This node is deleted during the Select below, so the pointer must not be used after it.
  TTreeNode* b = Node("C:\\A\\B\\");
  // Closes only the drive; A stays open beneath it, so the next opening of C: has a deeper level
  // to throw away.
  pane.items.Collapse(Node("C:\\"));
  pane.opened.clear();

  pane.items.Select(b);  // opening C: re-reads it and closes A, taking B with it

  // A is missing here: after C: was read again, the selection was given up before the next
  // ancestor was opened.
  EXPECT_EQ(pane.opened, Strings{"C:\\"});
  EXPECT_EQ(pane.items.Selected(), nullptr);
  EXPECT_TRUE(pane.changes.empty());
  EXPECT_EQ(OpenNodes(pane.items), std::set<std::string>{"C:\\"});
}

TEST_F(FolderTreeTest, TwoByteNamesStayByteForByteInTextsAndPaths) {
  // Set before the folders are added, so that the path is split into the two-byte names and x, not
  // at the 5C inside a character.
  platform.SetCodePage(FakePlatform::CodePage::Cp932);
  platform.AddFolder("C:\\\x95\x5C\\\x83\x5C\\x");  // 表\ソ\x
  BuildDrives();

  ASSERT_TRUE(Open("C:\\"));
  ASSERT_TRUE(Open("C:\\\x95\x5C\\"));

  const TTreeNode* so = Node("C:\\\x95\x5C\\\x83\x5C\\");
  EXPECT_EQ(so->Text(), "\x83\x5C");
  EXPECT_EQ(Texts(so), Strings{"x"});
  // The folder 95 5C is searched twice, as a probe when C: is opened and as a list when it is
  // opened itself. The last search is the probe of its child.
  EXPECT_EQ(platform.searches,
            (Strings{"C:\\*.*", "C:\\\x95\x5C\\*.*", "C:\\\x95\x5C\\*.*", "C:\\\x95\x5C\\\x83\x5C\\*.*"}));
}

}  // namespace
}  // namespace tandrel
