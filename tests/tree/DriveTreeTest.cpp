// SPDX-License-Identifier: GPL-3.0-or-later
// Building the drive roots and descending to the stored folder at start-up.
#include <gtest/gtest.h>

#include <set>

#include "tests/tree/TreeTestSupport.h"

namespace tandrel {
namespace {

using testing::AllNodes;
using testing::FindNode;
using testing::OpenNodes;
using testing::Pane;
using testing::RecordingImageList;
using testing::RootTexts;
using testing::Texts;
using Strings = std::vector<std::string>;

// Checks how a tree gets its drive nodes and how the descent from a drive to a stored folder
// reads, selects and opens nodes. A test first puts drives and folders on a fake platform, then
// builds the tree, and then compares the nodes, the selection changes and the recorded searches,
// which show what was read and in which order. Builds through the fixture happen with the window
// flag off, so opening the ancestors reads nothing again. Tests that need another platform or a
// second tree make their own pane.
class DriveTreeTest : public ::testing::Test {
 protected:
  DriveTreeTest() {
    platform.AddDrive('C');
    platform.AddDrive('D');
  }
  // Covers only `upper`; a test that makes another pane has to call ExpectWholeTree on it before
  // that pane goes out of scope.
  void TearDown() override { upper.mirror.ExpectWholeTree(); }

  // The start-up: the window is disabled while the tree is built.
  void Build(const std::string& storedFolder) {
    // The flag stays false after the build, so a test that wants a later opening to read the disk
    // has to set it to true first.
    enabled = false;
    BuildDriveTree(platform, upper.items, upper.images, storedFolder);
  }
  TTreeNode* Node(const std::string& path) {
    TTreeNode* node = FindNode(upper.items, path);
    // A missing node is a non-fatal failure and the null pointer is still returned, so a caller
    // that dereferences the result crashes after the message.
    EXPECT_NE(node, nullptr) << "no node " << path;
    return node;
  }
  // Node paths of the nodes whose children are folder nodes (read from the disk), not just a
  // probe or a placeholder.
  std::set<std::string> ListedFolders() {
    std::set<std::string> listed;
    // The first child is enough to decide: a folder read from the disk carries the closed-folder
    // picture, a probe carries -1. A folder that was read but holds no subfolder is not in the
    // set.
    for (const TTreeNode* node : AllNodes(upper.items))
      if (node->HasChildren() && node->Item(0)->ImageIndex() == kClosedFolderImage)
        listed.insert(GetNodePath(node));
    return listed;
  }

  FakePlatform platform;
  bool enabled = false;
  // Declared last because it is built from the platform and the flag: members are destroyed in
  // reverse order, so both outlive the pane.
  Pane upper{platform, enabled};
};

TEST_F(DriveTreeTest, EachDriveGetsANodeAndAPictureInDriveOrder) {
  // D is removed and added again to change its type, and A is added after C, so the expected A, C,
  // D shows that the order follows the letters and not the calls.
  platform.RemoveDrive('D');
  platform.AddDrive('A', DRIVE_REMOVABLE);
  platform.AddDrive('D', DRIVE_CDROM);
  platform.AddFolder("C:\\Work");

  Build("");

  EXPECT_EQ(RootTexts(upper.items), (Strings{"A:", "C:", "D:"}));
  for (int k = 0; k < 3; ++k) {
    const TTreeNode* drive = upper.items.Root(static_cast<std::size_t>(k));
    // Two pictures are in the list before the drives, so A: gets 2, C: 3 and D: 4, which also
    // explains the count of 5 below.
    EXPECT_EQ(drive->ImageIndex(), k + 2);
    EXPECT_EQ(drive->SelectedIndex(), k + 2);
    EXPECT_EQ(Texts(drive), Strings{""}) << "a placeholder gives the drive its button";
    EXPECT_FALSE(drive->Expanded());
  }
  EXPECT_EQ(upper.images.added,
            (std::vector<RecordingImageList::Added>{
                {"A:\\", DRIVE_REMOVABLE}, {"C:\\", DRIVE_FIXED}, {"D:\\", DRIVE_CDROM}}));
  EXPECT_EQ(upper.images.Count(), 5u);
  // C:\Work exists, yet nothing is searched: the placeholder is added without asking whether the
  // drive has folders.
  EXPECT_TRUE(platform.searches.empty());
  EXPECT_EQ(upper.items.Selected(), nullptr);
  EXPECT_TRUE(upper.changes.empty());
}

// A platform whose drive list spells the letters in lower case.
class LowerCaseDrives : public FakePlatform {
 public:
  std::vector<std::string> GetLogicalDriveStrings() override {
    auto roots = FakePlatform::GetLogicalDriveStrings();
    // Turns 'C' (67) into 'c' (99); the arithmetic holds only for upper-case letters.
    for (auto& root : roots) root[0] = static_cast<char>(root[0] - 'A' + 'a');
    return roots;
  }
};

TEST_F(DriveTreeTest, DriveStringsAreUpperCasedBeforeEveryUse) {
  LowerCaseDrives lower;
  lower.AddDrive('C');
  lower.AddFolder("C:\\A");
  Pane pane(lower, enabled);

  // The comparison with the stored folder is case-sensitive, so the descent starts only if the
  // drive string was converted before it was compared. The checks below cover the other uses: node
  // text, picture and search pattern.
  BuildDriveTree(lower, pane.items, pane.images, "C:\\A\\");

  EXPECT_EQ(RootTexts(pane.items), Strings{"C:"});
  EXPECT_EQ(pane.images.added, (std::vector<RecordingImageList::Added>{{"C:\\", DRIVE_FIXED}}));
  EXPECT_EQ(pane.changes, Strings{"C:\\A\\"});
  EXPECT_EQ(lower.searches.front(), "C:\\*.*");
  pane.mirror.ExpectWholeTree();
}

TEST_F(DriveTreeTest, ADriveRootIsSelectedAndGetsAPlaceholderWithoutAnySearch) {
  platform.AddFolder("C:\\Work\\Docs");
  // Neither check expects 99, so the test also fails if the handler never ran.
  std::size_t childrenWhenSelected = 99, rootsWhenSelected = 99;
  upper.onChange = [&](TTreeNode* node) {
    childrenWhenSelected = node->Count();
    rootsWhenSelected = upper.items.RootCount();
  };

  Build("C:\\");

  TTreeNode* c = Node("C:\\");
  EXPECT_EQ(upper.items.Selected(), c);
  EXPECT_EQ(upper.changes, Strings{"C:\\"});
  EXPECT_EQ(childrenWhenSelected, 0u) << "the placeholder comes after the selection";
  EXPECT_EQ(rootsWhenSelected, 1u) << "the drives after it have no nodes yet";
  EXPECT_EQ(Texts(c), Strings{""});
  EXPECT_FALSE(c->Expanded());
  EXPECT_EQ(Texts(Node("D:\\")), Strings{""});
  EXPECT_TRUE(platform.searches.empty());
}

// The descent enters a matching folder as soon as the search returns it and finishes the rest of
// the level on the way back. Hence Z, returned before A, is only probed, A is read in full, and m
// is added after the selection.
TEST_F(DriveTreeTest, AStoredFolderIsRestoredReadingOnlyAlongItsPath) {
  platform.AddFolder("C:\\Z\\z1");
  platform.AddFolder("C:\\A\\B\\B1");
  platform.AddFolder("C:\\A\\Y\\.hidden", faDirectory | faHidden);
  platform.AddFolder("C:\\.Hid", faDirectory | faHidden);
  platform.AddFolder("C:\\Sys", faDirectory | faSysFile);
  platform.AddFolder("C:\\m");
  platform.AddFile("C:\\file.txt");
  platform.AddFolder("D:\\Other\\more");
  Strings cWhenSelected, aWhenSelected;
  std::set<std::string> openWhenSelected;
  // Takes a snapshot at the moment of selection, because the finished tree no longer shows which
  // nodes were there by then.
  upper.onChange = [&](TTreeNode*) {
    cWhenSelected = Texts(Node("C:\\"));
    aWhenSelected = Texts(Node("C:\\A\\"));
    openWhenSelected = OpenNodes(upper.items);
  };

  Build("C:\\A\\B\\");

  TTreeNode* b = Node("C:\\A\\B\\");
  EXPECT_EQ(upper.items.Selected(), b);
  EXPECT_EQ(upper.changes, Strings{"C:\\A\\B\\"});
  EXPECT_EQ(upper.opened, (Strings{"C:\\", "C:\\A\\"})) << "the ancestors open under the guard";
  EXPECT_EQ(OpenNodes(upper.items), (std::set<std::string>{"C:\\", "C:\\A\\"}));
  EXPECT_FALSE(b->Expanded());
  // B1 is only B's probe, named after its first subfolder; the folder reached is not listed
  // itself.
  EXPECT_EQ(Texts(b), Strings{"B1"});

  EXPECT_EQ(Texts(Node("C:\\")), (Strings{"Z", "A", "m"})) << "neither hidden nor system";
  EXPECT_EQ(Texts(Node("C:\\Z\\")), Strings{"z1"});
  EXPECT_EQ(Texts(Node("C:\\m\\")), Strings{});
  EXPECT_EQ(Texts(Node("C:\\A\\")), (Strings{"B", "Y"}));
  EXPECT_EQ(Texts(Node("C:\\A\\Y\\")), Strings{".hidden"}) << "the probe counts hidden folders";
  EXPECT_EQ(Texts(Node("D:\\")), Strings{""});

  // The selection comes while the levels above are still being read.
  EXPECT_EQ(cWhenSelected, (Strings{"Z", "A"}));
  EXPECT_EQ(aWhenSelected, Strings{"B"});
  EXPECT_EQ(openWhenSelected, (std::set<std::string>{"C:\\", "C:\\A\\"}));

  // C:\A is searched twice, first for its probe and then for its list, while B's single search is
  // its probe. D: is off the path and does not appear.
  EXPECT_EQ(platform.searches, (Strings{"C:\\*.*", "C:\\Z\\*.*", "C:\\A\\*.*",  // drive level
                                        "C:\\A\\*.*", "C:\\A\\B\\*.*", "C:\\A\\Y\\*.*",
                                        "C:\\m\\*.*"}));
}

TEST_F(DriveTreeTest, HiddenFoldersLeftOutByTheDescentAreListedWhenTheNodeIsOpenedAgain) {
  platform.AddFolder("C:\\P\\Plain");
  platform.AddFolder("C:\\P\\.hid", faDirectory | faHidden);
  platform.AddFolder("C:\\P\\sys", faDirectory | faSysFile);
  Build("C:\\P\\Plain\\");
  ASSERT_EQ(Texts(Node("C:\\P\\")), Strings{"Plain"});

  // With the flag still false the expansion would keep the existing children. P is open as the
  // parent of the selected folder, so it is collapsed first to make Expand a real opening.
  enabled = true;
  upper.items.Collapse(Node("C:\\P\\"));
  ASSERT_TRUE(upper.items.Expand(Node("C:\\P\\")));

  EXPECT_EQ(Texts(Node("C:\\P\\")), (Strings{".hid", "Plain"}));
}

TEST_F(DriveTreeTest, ADescentWithTheExpansionAttributesGoesThroughHiddenFolders) {
  platform.AddFolder("C:\\.Hid", faDirectory | faHidden);
  platform.AddFolder("C:\\.Hid\\in\\deeper");
  platform.AddFolder("C:\\Plain");
  platform.AddFolder("C:\\Sys", faDirectory | faSysFile);

  enabled = false;
  // Build cannot pass attributes, so the test calls BuildDriveTree itself. With the default
  // attributes a path through .Hid stops at the drive, as a case of the next test shows.
  BuildDriveTree(platform, upper.items, upper.images, "C:\\.Hid\\in\\", kExpansionAttributes);

  EXPECT_EQ(upper.changes, Strings{"C:\\.Hid\\in\\"});
  EXPECT_EQ(upper.items.Selected(), Node("C:\\.Hid\\in\\"));
  EXPECT_EQ(Texts(Node("C:\\")), (Strings{".Hid", "Plain"})) << "hidden listed, system not";
  EXPECT_EQ(Texts(Node("C:\\.Hid\\in\\")), Strings{"deeper"}) << "its probe";
}

TEST_F(DriveTreeTest, AStoredFolderThatCannotBeReachedSelectsNothing) {
  struct Case {
    const char* name;
    std::string stored;
    std::set<std::string> listed;  // folders read on the way down
  };
  const std::vector<Case> cases = {
      {"a missing last folder", "C:\\A\\X\\", {"C:\\", "C:\\A\\"}},
      {"a folder spelt in another case", "C:\\WORK\\", {"C:\\"}},
      {"a path through a hidden folder", "C:\\.Hid\\in\\", {"C:\\"}},
      {"a path through a system folder", "C:\\Sys\\in\\", {"C:\\"}},
      {"a path through a file", "C:\\file.txt\\", {"C:\\"}},
      {"a folder that cannot be read", "C:\\Locked\\in\\", {"C:\\"}},
      {"a lower-case drive letter", "c:\\A\\", {}},
      {"a drive that is not there", "E:\\A\\", {}},
      {"an empty stored folder", "", {}},
      {"a drive without its backslash", "C:", {}},
      {"a last folder without its backslash", "C:\\A\\B", {"C:\\", "C:\\A\\"}},
      {"an empty component", "C:\\A\\\\B\\", {"C:\\", "C:\\A\\"}},
      {"a dot component", "C:\\A\\.\\B\\", {"C:\\", "C:\\A\\"}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    platform.AddDrive('C');
    platform.AddFolder("C:\\A\\B\\deeper");
    platform.AddFolder("C:\\Work\\sub");
    platform.AddFolder("C:\\.Hid\\in", faDirectory | faHidden);
    platform.AddFolder("C:\\Sys\\in", faDirectory | faSysFile);
    platform.AddFolder("C:\\Locked\\in");
    platform.AddFile("C:\\file.txt");
    platform.failingSearches = {"C:\\Locked\\"};
    // All cases share one platform and one pane, so the records are emptied before each build;
    // otherwise searches of an earlier case would be counted.
    platform.searches.clear();
    upper.changes.clear();

    Build(t.stored);

    EXPECT_EQ(upper.items.Selected(), nullptr);
    EXPECT_TRUE(upper.changes.empty());
    EXPECT_TRUE(OpenNodes(upper.items).empty());
    EXPECT_EQ(ListedFolders(), t.listed);
    if (t.listed.empty()) {
      EXPECT_TRUE(platform.searches.empty());
      EXPECT_EQ(Texts(Node("C:\\")), Strings{""});
    }
    // A failed descent on C: does not stop the work on the drives after it.
    EXPECT_EQ(Texts(Node("D:\\")), Strings{""});
  }
}

TEST_F(DriveTreeTest, ABackslashInsideATwoByteCharacterDoesNotEndAComponent) {
  // The same bytes on the disk under two names: the folder 表 (0x95 0x5C) holding ソ (0x83
  // 0x5C), and a folder named by the single byte 0x95 holding one named 0x83. Which one the
  // descent takes depends only on how the code page reads the stored folder.
  platform.AddFolder("C:\\\x95\\\x83");  // made while the fake reads UTF-8: two one-byte names
  // Has to come before the next AddFolder, since the path is split by the current code page: here
  // 0x5C after 0x95 belongs to the character and does not separate two folders.
  platform.SetCodePage(FakePlatform::CodePage::Cp932);
  platform.AddFolder("C:\\\x95\x5C\\\x83\x5C");

  struct Case {
    const char* name;
    FakePlatform::CodePage codePage;
    std::string stored;
  };
  // Under CP932 the bytes 95 5C 5C are one character and the closing backslash, so the component
  // is 95 5C. Under UTF-8 a lone 95 takes no second byte, so the first 5C closes the component 95.
  const std::vector<Case> cases = {
      {"CP932: 表\\ソ\\", FakePlatform::CodePage::Cp932, "C:\\\x95\x5C\\\x83\x5C\\"},
      {"UTF-8: two invalid bytes, each a name", FakePlatform::CodePage::Utf8, "C:\\\x95\\\x83\\"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    platform.SetCodePage(t.codePage);
    upper.changes.clear();

    Build(t.stored);

    // Fatal on purpose, because the next line takes the path of this node.
    ASSERT_NE(upper.items.Selected(), nullptr);
    EXPECT_EQ(GetNodePath(upper.items.Selected()), t.stored);
    EXPECT_EQ(upper.changes, Strings{t.stored});
  }
}

TEST_F(DriveTreeTest, StoredFoldersOfAnyLengthAreRestoredOrLeftWithoutHarm) {
  std::string deep = "C:\\";
  for (int level = 0; level < 60; ++level)
    deep += "folder-with-a-long-name-" + std::to_string(level) + "\\";
  // The drive takes 3 bytes, levels 0 to 9 take 26 each and levels 10 to 59 take 27 each, 1613 in
  // all. The check keeps the path long if the name or the depth is changed.
  ASSERT_GT(deep.size(), 1000u);
  platform.AddFolder(deep.substr(0, deep.size() - 1));

  Build(deep);
  EXPECT_EQ(upper.changes, Strings{deep});

  const std::string missing = "C:\\" + std::string(100000, 'x') + "\\";
  upper.changes.clear();
  platform.searches.clear();
  Build(missing);
  EXPECT_EQ(upper.items.Selected(), nullptr);
  EXPECT_TRUE(upper.changes.empty());
  // One search lists the drive and one probes its single folder; the 100000-byte name matches
  // nothing, so no further level is read.
  EXPECT_EQ(platform.searches, (Strings{"C:\\*.*", "C:\\folder-with-a-long-name-0\\*.*"}));

  // In CP932 0x95 is valid both as lead and as trail byte, so the bytes pair up to the end of the
  // string and no backslash closes the component.
  const std::string unterminated = "C:\\" + std::string(100000, '\x95');
  platform.SetCodePage(FakePlatform::CodePage::Cp932);
  Build(unterminated);
  EXPECT_EQ(upper.items.Selected(), nullptr);
}

TEST_F(DriveTreeTest, TheUpperTreeIsRestoredBeforeTheLowerTreeHasAnyNode) {
  platform.AddFolder("C:\\Up");
  platform.AddFolder("D:\\Down");
  Pane lower(platform, enabled);
  std::vector<std::string> road;
  upper.onChange = [&](TTreeNode* node) {
    road.push_back("upper " + GetNodePath(node) + " with " +
                   std::to_string(lower.items.RootCount()) + " lower nodes");
  };
  lower.onChange = [&](TTreeNode* node) {
    // Takes the path of the upper selection, so it relies on the upper tree having been restored
    // first.
    road.push_back("lower " + GetNodePath(node) + " with upper " +
                   GetNodePath(upper.items.Selected()));
  };

  Build("C:\\Up\\");
  // Build fills only `upper`. It has left the flag false, which this second build needs as well.
  BuildDriveTree(platform, lower.items, lower.images, "D:\\Down\\");

  EXPECT_EQ(road, (Strings{"upper C:\\Up\\ with 0 lower nodes",
                           "lower D:\\Down\\ with upper C:\\Up\\"}));
  EXPECT_EQ(lower.images.added.size(), 2u);
  lower.mirror.ExpectWholeTree();
}

// A platform that runs a step of the test whenever a search starts.
class HookedPlatform : public FakePlatform {
 public:
  std::function<void(const std::string& pattern)> onSearch;
  std::unique_ptr<FileSearch> FindFirst(const std::string& pattern, std::uint32_t attr) override {
    // Called before the base class searches, so whatever the hook changes on the platform is in
    // place when this search starts.
    if (onSearch) onSearch(pattern);
    return FakePlatform::FindFirst(pattern, attr);
  }
};

TEST_F(DriveTreeTest, HandlersThatReplaceTheLevelsUnderConstructionBreakNothing) {
  // Not how the start-up runs (the window is disabled then, and the change handler leaves the
  // tree alone), but nothing may be used after it was deleted if it happens.
  struct Case {
    const char* name;
    std::string stored;
    std::function<void(HookedPlatform&, Pane&)> arrange;
  };
  // In the first two cases the window is enabled, so selecting B opens the drive, and that opening
  // rebuilds children the descent is still working on. The last two delete the nodes from the
  // change handler, once while the drive's placeholder is still to be added and once inside a
  // descent.
  const std::vector<Case> cases = {
      {"opening the ancestors reads them again", "C:\\A\\B\\", [](HookedPlatform&, Pane&) {}},
      {"the drive can no longer be read when the ancestors open", "C:\\A\\B\\",
       [](HookedPlatform& p, Pane&) {
         p.onSearch = [&p](const std::string& pattern) {
           // C: has already been read when B is first searched, so only a second reading of the
           // drive fails.
           if (pattern == "C:\\A\\B\\*.*") p.failingSearches.insert("C:\\");
         };
       }},
      {"the change handler clears the tree", "C:\\",
       [](HookedPlatform&, Pane& pane) { pane.onChange = [&pane](TTreeNode*) { pane.items.Clear(); }; }},
      {"the change handler clears the tree in the descent", "C:\\A\\",
       [](HookedPlatform&, Pane& pane) { pane.onChange = [&pane](TTreeNode*) { pane.items.Clear(); }; }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    // New for each case, so that hooks and failing searches do not carry over, and declared before
    // the pane that uses it.
    HookedPlatform hooked;
    hooked.AddDrive('C');
    hooked.AddDrive('D');
    hooked.AddFolder("C:\\A\\B\\C");
    hooked.AddFolder("C:\\A\\Y");
    hooked.AddFolder("C:\\Z");
    bool windowEnabled = true;
    Pane pane(hooked, windowEnabled);
    t.arrange(hooked, pane);

    BuildDriveTree(hooked, pane.items, pane.images, t.stored);

    // D: comes after the drive whose nodes were replaced or cleared, so a count of 2 shows that
    // the remaining drives were still handled.
    EXPECT_EQ(pane.images.added.size(), 2u) << "still one picture per drive";
    pane.mirror.ExpectWholeTree();
  }
}

}  // namespace
}  // namespace tandrel
