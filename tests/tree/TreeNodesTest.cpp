// SPDX-License-Identifier: GPL-3.0-or-later
// The node model on its own: structure, notifications, opening, selecting and sorting.
#include <gtest/gtest.h>

#include "tests/tree/TreeTestSupport.h"

namespace tandrel {
namespace {

using testing::AllNodes;
using testing::FindNode;
using testing::ModelMirror;
using testing::RootTexts;
using testing::Texts;

class TreeNodesTest : public ::testing::Test {
 protected:
  TreeNodesTest() {
    items.SetObserver(&mirror);
    items.SetOnExpanding([this](TTreeNode* node) {
      opened.push_back(GetNodePath(node));
      return onExpanding ? onExpanding(node) : true;
    });
    items.SetOnChange([this](TTreeNode* node) {
      changes.push_back(GetNodePath(node));
      mirror.log.push_back("change " + GetNodePath(node));
    });
  }
  // The mirror compares single levels after most notifications, so this last comparison also
  // catches nodes that changed on a level nobody was told about. It runs for every test here,
  // including those that never mention the mirror.
  void TearDown() override { mirror.ExpectWholeTree(); }

  // Adds the node path `path` (components separated by backslashes), making what is missing.
  TTreeNode* Make(const std::string& path) {
    TTreeNode* parent = nullptr;
    // For "C:\\A" the first round takes "C:" (start 0, end 2) and the second "A" (start 3, end
    // npos), which ends the loop. The path must not end in a backslash: the empty rest after it
    // would become a node with an empty text.
    for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
      end = path.find('\\', start);
      const std::string text = path.substr(start, end - start);
      // Node paths end in a backslash, hence the one appended here. Reusing a node that is found
      // lets a second call extend a branch built by an earlier one.
      TTreeNode* found = FindNode(items, (parent ? GetNodePath(parent) : "") + text + "\\");
      parent = found ? found : items.AddChild(parent, text);
    }
    return parent;
  }

  FakePlatform platform;
  TreeNodes items{[this](const std::string& text) { return platform.CollationKey(text); }};
  // Declared after items because its constructor walks the tree to take its first copy.
  ModelMirror mirror{items};
  // Decides whether a node may open; while it is empty every opening is allowed. The path is
  // recorded before it is asked, so refused openings show up in opened too.
  std::function<bool(TTreeNode*)> onExpanding;
  std::vector<std::string> opened;
  std::vector<std::string> changes;
};

TEST_F(TreeNodesTest, AddedNodesGoLastAndGiveTheParentItsButton) {
  TTreeNode* c = items.AddChild(nullptr, "C:");
  EXPECT_FALSE(c->HasChildren());
  items.AddChild(c, "b");
  TTreeNode* a = items.AddChild(c, "a");
  items.AddChild(nullptr, "A:");

  // The texts are added out of alphabetical order at both levels, so a tree that sorted on
  // insertion would fail here.
  EXPECT_EQ(RootTexts(items), (std::vector<std::string>{"C:", "A:"}));
  EXPECT_EQ(Texts(c), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(c->HasChildren());
  EXPECT_EQ(a->Parent(), c);
  EXPECT_EQ(a->Index(), 1u);
  EXPECT_EQ(&a->Owner(), &items);
  EXPECT_EQ(a->ImageIndex(), -1);
  EXPECT_EQ(a->SelectedIndex(), -1);
  EXPECT_FALSE(c->Expanded());
}

TEST_F(TreeNodesTest, OpeningAskTheHandlerAndNeedsAChild) {
  struct Case {
    const char* name;
    bool withChild;
    bool allow;
    bool opens;
  };
  for (const Case& t : {Case{"allowed with a child", true, true, true},
                        Case{"refused with a child", true, false, false},
                        Case{"allowed without children", false, true, false}}) {
    SCOPED_TRACE(t.name);
    items.Clear();
    opened.clear();
    TTreeNode* node = items.AddChild(nullptr, "C:");
    if (t.withChild) items.AddChild(node, "x");
    onExpanding = [&](TTreeNode*) { return t.allow; };

    EXPECT_EQ(items.Expand(node), t.opens);
    EXPECT_EQ(node->Expanded(), t.opens);
    // The same in all three cases: the handler is asked even when it refuses or when there is no
    // child to show.
    EXPECT_EQ(opened, std::vector<std::string>{"C:\\"});
  }
}

TEST_F(TreeNodesTest, AnOpenNodeOpensAgainWithoutTheHandler) {
  TTreeNode* node = Make("C:\\x");
  node = node->Parent();
  ASSERT_TRUE(items.Expand(node));
  opened.clear();
  EXPECT_TRUE(items.Expand(node));
  EXPECT_TRUE(opened.empty());
  items.Collapse(node);
  EXPECT_FALSE(node->Expanded());
  EXPECT_EQ(node->Count(), 1u) << "closing keeps the children";
}

TEST_F(TreeNodesTest, DeletingChildrenClosesTheNodeAndTakesItsButton) {
  TTreeNode* c = Make("C:\\A\\B")->Parent()->Parent();
  items.AddChild(c, "Z");
  ASSERT_TRUE(items.Expand(c));
  mirror.log.clear();

  items.DeleteChildren(c);

  EXPECT_FALSE(c->Expanded());
  EXPECT_FALSE(c->HasChildren());
  // The close is reported before the rows go, and one removal 0-1 covers both A and Z. B, below A,
  // gets no entry of its own.
  EXPECT_EQ(mirror.log, (std::vector<std::string>{"close C:\\", "remove C:\\ 0-1"}));
}

TEST_F(TreeNodesTest, DeletingTheNodesAboveTheSelectedOneLeavesNoSelectionAndRunsNoHandler) {
  TTreeNode* b = Make("C:\\A\\B");
  items.Select(b);
  ASSERT_EQ(changes, std::vector<std::string>{"C:\\A\\B\\"});
  mirror.log.clear();

  items.DeleteChildren(FindNode(items, "C:\\"));

  EXPECT_EQ(items.Selected(), nullptr);
  EXPECT_EQ(changes, std::vector<std::string>{"C:\\A\\B\\"});
  // The selection is dropped before the removal is announced, so an observer is never left with a
  // selected row that is gone. A was open as well, but it disappears with its parent's row and is
  // not reported as closed.
  EXPECT_EQ(mirror.log,
            (std::vector<std::string>{"close C:\\", "select none", "remove C:\\ 0-0"}));
}

TEST_F(TreeNodesTest, DeletingTheChildrenOfTheSelectedNodeKeepsItSelected) {
  TTreeNode* a = Make("C:\\A\\B")->Parent();
  items.Select(a);
  items.DeleteChildren(a);
  EXPECT_EQ(items.Selected(), a);
}

TEST_F(TreeNodesTest, SelectiveDeletionRemovesRunsOfRowsFromTheLast) {
  TTreeNode* c = items.AddChild(nullptr, "C:");
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) items.AddChild(c, name);
  items.AddChild(FindNode(items, "C:\\b\\"), "below");
  // Puts the selection below b, a row about to be deleted, and opens C: on the way, as the next
  // assertion requires.
  items.Select(FindNode(items, "C:\\b\\below\\"));
  ASSERT_TRUE(c->Expanded());
  mirror.log.clear();

  items.DeleteChildrenIf(c, [](const TTreeNode* n) {
    return n->Text() == "b" || n->Text() == "c" || n->Text() == "f";
  });

  EXPECT_EQ(Texts(c), (std::vector<std::string>{"a", "d", "e"}));
  EXPECT_EQ(c->Item(2)->Index(), 2u);
  EXPECT_TRUE(c->Expanded());
  EXPECT_EQ(items.Selected(), nullptr);
  // The doomed rows are b at 1, c at 2 and f at 5. Removing 5-5 first leaves rows 1 and 2 where
  // they were, and the neighbours b and c go as one run.
  EXPECT_EQ(mirror.log, (std::vector<std::string>{"select none", "remove C:\\ 5-5",
                                                  "remove C:\\ 1-2"}));
}

TEST_F(TreeNodesTest, SelectiveDeletionOfEveryChildClosesTheNode) {
  TTreeNode* c = Make("C:\\a")->Parent();
  items.AddChild(c, "b");
  ASSERT_TRUE(items.Expand(c));
  items.DeleteChildrenIf(c, [](const TTreeNode*) { return true; });
  EXPECT_FALSE(c->Expanded());
  EXPECT_FALSE(c->HasChildren());
}

TEST_F(TreeNodesTest, SelectingOpensTheClosedAncestorsRootFirstThenRunsTheChangeHandler) {
  TTreeNode* b = Make("C:\\A\\B");
  // Gives B a child, since a node without children could not open anyway and the last expectation
  // would prove nothing.
  Make("C:\\A\\B\\deeper");
  mirror.log.clear();

  items.Select(b);

  EXPECT_EQ(opened, (std::vector<std::string>{"C:\\", "C:\\A\\"}));
  EXPECT_EQ(mirror.log, (std::vector<std::string>{"open C:\\", "open C:\\A\\",
                                                  "select C:\\A\\B\\", "change C:\\A\\B\\"}));
  EXPECT_EQ(items.Selected(), b);
  EXPECT_FALSE(b->Expanded()) << "the selected node itself stays closed";
}

TEST_F(TreeNodesTest, SelectingTheSelectedNodeAgainRunsNoChangeHandler) {
  TTreeNode* b = Make("C:\\A\\B");
  items.Select(b);
  // Closes an ancestor while B stays selected, so the next Select has something to open but no new
  // selection to report.
  items.Collapse(FindNode(items, "C:\\"));
  items.Select(b);
  EXPECT_EQ(changes, std::vector<std::string>{"C:\\A\\B\\"});
  EXPECT_TRUE(FindNode(items, "C:\\")->Expanded()) << "its ancestors still open";
}

TEST_F(TreeNodesTest, SelectingNothingClearsTheSelectionWithoutTheChangeHandler) {
  items.Select(Make("C:\\A"));
  items.Select(nullptr);
  EXPECT_EQ(items.Selected(), nullptr);
  EXPECT_EQ(changes, std::vector<std::string>{"C:\\A\\"});
}

TEST_F(TreeNodesTest, ANodeDeletedWhileItsAncestorsOpenIsNotSelected) {
  // An expanding handler that replaces the children, as a read of the disk does.
  TTreeNode* before = Make("D:\\X");
  items.Select(before);
  TTreeNode* b = Make("C:\\A\\B");
  opened.clear();
  // Set only after D:\X was selected, or opening D: would already have replaced X. The new "A" has
  // the text of the old one but is another node, so finding the path again would not bring B back.
  onExpanding = [&](TTreeNode* node) {
    items.DeleteChildren(node);
    items.AddChild(node, "A");
    return true;
  };

  items.Select(b);

  EXPECT_EQ(opened, std::vector<std::string>{"C:\\"}) << "A went with B and is not opened";
  EXPECT_EQ(items.Selected(), before);
  EXPECT_EQ(changes, std::vector<std::string>{"D:\\X\\"});
}

TEST_F(TreeNodesTest, AnExpandingHandlerThatDeletesTheNodeItselfLeavesItUnopened) {
  TTreeNode* a = Make("C:\\A\\B")->Parent();
  onExpanding = [&](TTreeNode* node) {
    // Deletes the very node being opened, through its parent, so Expand must notice this after the
    // handler returns, even though the handler allowed the opening.
    items.DeleteChildren(node->Parent());
    return true;
  };
  EXPECT_FALSE(items.Expand(a));
  EXPECT_EQ(FindNode(items, "C:\\A\\"), nullptr);
}

TEST_F(TreeNodesTest, AWatchTellsWhetherItsNodeWasDeleted) {
  struct Case {
    const char* name;
    std::function<void(TreeNodes&)> change;
    bool lost;
  };
  const std::vector<Case> cases = {
      {"children of an ancestor deleted",
       [](TreeNodes& t) { t.DeleteChildren(FindNode(t, "C:\\")); }, true},
      {"its own children deleted",
       [](TreeNodes& t) { t.DeleteChildren(FindNode(t, "C:\\A\\")); }, false},
      {"a sibling deleted",
       [](TreeNodes& t) {
         t.DeleteChildrenIf(FindNode(t, "C:\\"), [](const TTreeNode* n) { return n->Text() == "Z"; });
       },
       false},
      {"the node deleted on its own",
       [](TreeNodes& t) {
         t.DeleteChildrenIf(FindNode(t, "C:\\"), [](const TTreeNode* n) { return n->Text() == "A"; });
       },
       true},
      {"the tree cleared", [](TreeNodes& t) { t.Clear(); }, true},
      {"the tree sorted", [](TreeNodes& t) { t.AlphaSort(); }, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    items.Clear();
    // Z is added before A, so sorting moves the watched A from row 1 to row 0; the watch must
    // follow the node and not its row.
    Make("C:\\Z");
    Make("C:\\A\\B");
    const TreeNodes::Watch watch(items, FindNode(items, "C:\\A\\"));
    t.change(items);
    EXPECT_EQ(watch.Lost(), t.lost);
  }
}

TEST_F(TreeNodesTest, AWatchOutlivingItsTreeReadsAsLost) {
  auto tree = std::make_unique<TreeNodes>([](const std::string& text) { return text; });
  TTreeNode* node = tree->AddChild(nullptr, "C:");
  const TreeNodes::Watch watch(*tree, node);
  // Destroys the tree while the watch is still alive, so Lost() has to answer without reaching
  // into the tree.
  tree.reset();
  EXPECT_TRUE(watch.Lost());
}

TEST_F(TreeNodesTest, SortingOrdersEveryLevelByTheLocaleComparisonNotByBytes) {
  for (const char* path : {"D:\\b", "D:\\C", "D:\\a", "C:\\z", "C:\\Y\\q", "C:\\Y\\P"})
    Make(path);
  TTreeNode* y = FindNode(items, "C:\\Y\\");

  items.AlphaSort();

  EXPECT_EQ(RootTexts(items), (std::vector<std::string>{"C:", "D:"}));
  // Byte order would put "C" (0x43) ahead of "a" (0x61) and "b".
  EXPECT_EQ(Texts(FindNode(items, "D:\\")), (std::vector<std::string>{"a", "b", "C"}));
  EXPECT_EQ(Texts(FindNode(items, "C:\\")), (std::vector<std::string>{"Y", "z"}));
  EXPECT_EQ(Texts(y), (std::vector<std::string>{"P", "q"}));
  EXPECT_EQ(FindNode(items, "C:\\Y\\"), y) << "sorting moves nodes, it does not remake them";
  // Each node's Index() must lead back to that node in its parent's children, or among the roots,
  // so stale row numbers after the sort are caught.
  for (const TTreeNode* node : AllNodes(items))
    EXPECT_EQ((node->Parent() ? node->Parent()->Item(node->Index()) : items.Root(node->Index())),
              node);
}

TEST_F(TreeNodesTest, ClearingRemovesEveryNodeAndTheSelectionWithoutTheChangeHandler) {
  items.Select(Make("C:\\A"));
  Make("D:\\B");
  items.Clear();
  EXPECT_EQ(items.RootCount(), 0u);
  EXPECT_EQ(items.Selected(), nullptr);
  // The one entry comes from selecting C:\A above; clearing adds none.
  EXPECT_EQ(changes.size(), 1u);
}

}  // namespace
}  // namespace tandrel
