// SPDX-License-Identifier: GPL-3.0-or-later
// The name of a list entry kept in sixteen bytes: every name comes back exactly as given, kept
// inside or on the heap, through copies, moves and assignments, and compares and joins as the
// std::string it stands for.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/NameText.h"

namespace tandrel {
namespace {

std::vector<std::string> Names() {
  return {"",
          "a",
          "a.txt",
          std::string(14, 'x'),   // the longest kept inside
          std::string(15, 'y'),   // the shortest on the heap
          "file 0000001 copy.txt",
          std::string("nul\0inside", 10),
          "\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab.txt",  // UTF-8
          "\xff\xfe not UTF-8",
          std::string(255, 'z'),
          std::string(70000, 'w')};
}

TEST(NameTextTest, EveryNameComesBackExactlyThroughCopiesMovesAndAssignments) {
  for (const std::string& name : Names()) {
    SCOPED_TRACE(name.size());
    const NameText text(name);
    EXPECT_EQ(text.View(), name);
    EXPECT_EQ(std::string(text), name);
    EXPECT_EQ(text.size(), name.size());
    EXPECT_EQ(text.empty(), name.empty());
    EXPECT_EQ(text.c_str()[name.size()], '\0');

    NameText copy = text;
    EXPECT_EQ(copy.View(), name);
    NameText moved = std::move(copy);
    EXPECT_EQ(moved.View(), name);
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from name is empty
    for (const std::string& other : Names()) {
      NameText assigned(other);
      assigned = text;
      EXPECT_EQ(assigned.View(), name);
      assigned = other;
      EXPECT_EQ(assigned.View(), other);
      assigned = NameText(name);
      EXPECT_EQ(assigned.View(), name);
    }
    NameText& self = moved;
    moved = self;
    EXPECT_EQ(moved.View(), name);
  }
}

TEST(NameTextTest, ComparesAndJoinsAsTheStringItStandsFor) {
  const std::vector<std::string> names = Names();
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      const NameText ta(a), tb(b);
      EXPECT_EQ(ta == tb, a == b);
      EXPECT_EQ(ta == b, a == b);
      EXPECT_EQ(b == ta, a == b);
      EXPECT_EQ(ta == std::string_view(b), a == b);
      EXPECT_EQ(ta != tb, a != b);
      EXPECT_EQ(ta < tb, a < b);
    }
    const NameText text(a);
    EXPECT_EQ("C:\\dir\\" + text, "C:\\dir\\" + a);
    EXPECT_EQ(std::string("/host/") + text, "/host/" + a);
    EXPECT_EQ(text + ".bak", a + ".bak");
    EXPECT_EQ(text == "a.txt", a == "a.txt");
  }
}

}  // namespace
}  // namespace tandrel
