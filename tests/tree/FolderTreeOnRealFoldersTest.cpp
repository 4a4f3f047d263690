// SPDX-License-Identifier: GPL-3.0-or-later
// The folder tree over real folders of the POSIX platform.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "platform/posix/PosixPlatform.h"
#include "tests/platform/HostFiles.h"
#include "tests/tree/TreeTestSupport.h"

namespace tandrel {
namespace {

using testing::FindNode;
using testing::Texts;
using Names = std::set<std::string>;

Names ChildNames(const TTreeNode* node) {
  if (!node) return {"(no such node)"};
  const std::vector<std::string> texts = Texts(node);
  return {texts.begin(), texts.end()};
}

// Some file systems (network and older ones) tell no entry's kind in the folder's records: the
// search must look at such entries, or their folders would be missing from the trees.
TEST(FolderTreeOnRealFolders, FoldersWhoseKindTheFolderDoesNotTellAreInTheTree) {
  posixtest::TempFolder root;
  for (const char* folder : {"Alpha", "Alpha/Inner", "Alpha/Inner/Deep", "Beta"})
    ASSERT_EQ(::mkdir((root / folder).c_str(), 0755), 0) << folder;
  for (const char* file : {"top.txt", "Alpha/a.txt", "Alpha/Inner/b.txt"})
    posixtest::WriteBytes(root / file, "file");

  for (const bool kindUnknown : {false, true}) {
    SCOPED_TRACE(kindUnknown ? "kinds unknown" : "kinds told");
    PosixPlatform platform({{'C', root.Path(), DRIVE_FIXED}});
    int unknownEntries = 0;
    if (kindUnknown) {
      SearchFaults faults;
      faults.KindUnknown = [&](const char*) {
        ++unknownEntries;
        return true;
      };
      platform.SetSearchFaults(std::move(faults));
    }
    TreeNodes items([&](const std::string& text) { return platform.CollationKey(text); });
    testing::RecordingImageList images;

    // The start-up's descent to the stored folder, then the drive and that folder opened.
    BuildDriveTree(platform, items, images, "C:\\Alpha\\Inner\\");
    TTreeNode* inner = FindNode(items, "C:\\Alpha\\Inner\\");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(items.Selected(), inner);
    EXPECT_EQ(ChildNames(inner), Names{"Deep"}) << "the probe below the folder reached";

    TTreeNode* drive = FindNode(items, "C:\\");
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(TreeViewExpanding(platform, EnabledQuery(), drive));
    EXPECT_EQ(ChildNames(drive), (Names{"Alpha", "Beta"}));
    EXPECT_EQ(ChildNames(FindNode(items, "C:\\Alpha\\")), Names{"Inner"});
    EXPECT_EQ(ChildNames(FindNode(items, "C:\\Beta\\")), Names{});

    EXPECT_TRUE(TreeViewExpanding(platform, EnabledQuery(), FindNode(items, "C:\\Alpha\\")));
    EXPECT_EQ(ChildNames(FindNode(items, "C:\\Alpha\\")), Names{"Inner"});
    EXPECT_EQ(ChildNames(FindNode(items, "C:\\Alpha\\Inner\\")), Names{"Deep"});
    if (kindUnknown) {
      EXPECT_GT(unknownEntries, 0);
    }
  }
}

}  // namespace
}  // namespace tandrel
