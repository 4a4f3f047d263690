// SPDX-License-Identifier: GPL-3.0-or-later
// The print of a folder's names in the order of its search: equal for the same names of the
// same kinds in the same order, and different for every change a reading could show.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/NamesPrint.h"

namespace tandrel {
namespace {

using Names = std::vector<std::pair<std::string, bool>>;  // name, folder

NamesPrint PrintOf(const Names& names) {
  NamesPrint print;
  for (const auto& [name, folder] : names) print.Add(name, folder);
  print.Complete();
  return print;
}

TEST(NamesPrintTest, MatchesTheSameNamesOfTheSameKindsInTheSameOrderAlone) {
  const Names base{{"a.txt", false}, {"sub", true}, {"b.txt", false}};
  struct Case {
    const char* what;
    Names names;
    bool matches;
  };
  const Case cases[] = {
      {"the same", base, true},
      {"another order", {{"sub", true}, {"a.txt", false}, {"b.txt", false}}, false},
      {"a folder become a file", {{"a.txt", false}, {"sub", false}, {"b.txt", false}}, false},
      {"a name more", {{"a.txt", false}, {"sub", true}, {"b.txt", false}, {"c", false}}, false},
      {"a name less", {{"a.txt", false}, {"sub", true}}, false},
      {"a name renamed", {{"a.txt", false}, {"sub", true}, {"B.txt", false}}, false},
      {"the bytes cut apart otherwise", {{"a.tx", false}, {"tsub", true}, {"b.txt", false}},
       false},
      {"an empty name beside", {{"a.txt", false}, {"", false}, {"sub", true}, {"b.txt", false}},
       false},
  };
  const NamesPrint print = PrintOf(base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PrintOf(c.names).Matches(print), c.matches);
    EXPECT_EQ(print.Matches(PrintOf(c.names)), c.matches);
  }
}

TEST(NamesPrintTest, AReadingNotCompletedMatchesNothing) {
  NamesPrint partial;
  partial.Add("a.txt", false);
  NamesPrint whole = partial;
  whole.Complete();
  EXPECT_FALSE(partial.Matches(partial));
  EXPECT_FALSE(partial.Matches(whole));
  EXPECT_FALSE(NamesPrint().Matches(NamesPrint()));
  EXPECT_TRUE(whole.Matches(whole));
  NamesPrint empty;
  empty.Complete();
  EXPECT_TRUE(empty.Matches(PrintOf({})));  // an empty folder read twice
}

}  // namespace
}  // namespace tandrel
