// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ExcludePatterns.h"

#include <gtest/gtest.h>

namespace tandrel {
namespace {

struct PatternCase {
  std::vector<std::string> patterns;
  const char* relative;  // below the pair's folders
  bool folder;
  bool excluded;
};

TEST(ExcludePatterns, EachFormOfPattern) {
  const std::vector<PatternCase> cases{
      // Globs on the name, at any depth.
      {{"*.tmp"}, "a.tmp", false, true},
      {{"*.tmp"}, "src\\deep\\a.tmp", false, true},
      {{"*.tmp"}, "a.tmp.txt", false, false},
      {{"*.tmp"}, "a.tmp", true, true},
      // A `*` may stand for nothing: a hidden file of that ending is left out too.
      {{"*.txt"}, ".txt", false, true},
      {{"*.txt"}, "sub\\.txt", false, true},
      {{"*.t?t"}, ".txt", false, true},
      {{"*"}, ".hidden", false, true},
      {{"a*"}, "a", false, true},
      {{"a*b"}, "ab", false, true},
      {{"docs\\*.pdf"}, "docs\\.pdf", false, true},
      {{"~$*"}, "~$Report.docx", false, true},
      {{"~$*"}, "Report.docx", false, false},
      {{"Thumbs.db"}, "photos\\Thumbs.db", false, true},
      {{"?.c"}, "a.c", false, true},
      {{"?.c"}, "ab.c", false, false},
      {{"?.c"}, "\xE3\x81\x82.c", false, true},  // one character of three bytes
      {{"[ab]*.log"}, "b1.log", false, true},
      {{"[ab]*.log"}, "c1.log", false, false},
      {{"[!ab]*.log"}, "c1.log", false, true},
      {{"[a-c].txt"}, "B.TXT", false, true},
      {{"*"}, "anything", false, true},
      // Case as the marking compares names: a to z only.
      {{"THUMBS.DB"}, "thumbs.db", false, true},
      {{"*.TMP"}, "x.tmp", false, true},
      {{"\xEF\xBD\x81"}, "\xEF\xBC\xA1", false, false},  // full-width a and A stay apart
      // A trailing backslash: folders only.
      {{".git\\"}, ".git", true, true},
      {{".git\\"}, ".git", false, false},
      {{"node_modules\\"}, "web\\node_modules", true, true},
      // A backslash inside: the path below the pair's folders.
      {{"docs\\build\\"}, "docs\\build", true, true},
      {{"docs\\build\\"}, "other\\docs\\build", true, false},
      {{"docs\\build\\"}, "docs\\build", false, false},
      {{"DOCS\\*.pdf"}, "docs\\a.pdf", false, true},
      {{"docs\\*.pdf"}, "docs\\sub\\a.pdf", false, false},
      {{"docs\\**\\*.pdf"}, "docs\\sub\\deeper\\a.pdf", false, true},
      {{"docs\\**\\*.pdf"}, "docs\\a.pdf", false, true},
      {{"\\build\\"}, "build", true, true},
      {{"\\build\\"}, "src\\build", true, false},
      // A leading `!` takes back in what an earlier pattern left out; the last match decides.
      {{"*.log", "!keep.log"}, "keep.log", false, false},
      {{"*.log", "!keep.log"}, "drop.log", false, true},
      {{"!keep.log", "*.log"}, "keep.log", false, true},
      {{"!*.txt"}, "a.txt", false, false},
      // Nothing, and patterns of nothing, leave nothing out.
      {{}, "a.tmp", false, false},
      {{"!", "\\", "!\\"}, "a", true, false},
  };
  for (const PatternCase& c : cases) {
    std::string patterns;
    for (const std::string& p : c.patterns) patterns += p + " ";
    SCOPED_TRACE(patterns + "| " + c.relative);
    EXPECT_EQ(ExcludePatterns(c.patterns).Excludes(c.relative, c.folder), c.excluded);
  }
}

TEST(ExcludePatterns, TheLastMatchingPatternIsNamed) {
  const ExcludePatterns patterns({"*.tmp", "*.log", "!keep.*"});
  EXPECT_EQ(patterns.LastMatch("a.tmp", false), 0);
  EXPECT_EQ(patterns.LastMatch("a.log", false), 1);
  EXPECT_EQ(patterns.LastMatch("keep.log", false), 2);
  EXPECT_TRUE(patterns.TakesBack(2));
  EXPECT_EQ(patterns.LastMatch("a.txt", false), -1);
}

TEST(ExcludePatterns, TheSettingsTextSplitsAtSemicolons) {
  EXPECT_EQ(SplitPatterns(" *.tmp ; .git\\;;~$*;  "),
            (std::vector<std::string>{"*.tmp", ".git\\", "~$*"}));
  EXPECT_EQ(SplitPatterns(""), std::vector<std::string>{});
  EXPECT_EQ(JoinPatterns({"*.tmp", " ", ".git\\", " ~$* "}), "*.tmp;.git\\;~$*");
  EXPECT_EQ(SplitPatterns(JoinPatterns({"a", "b\\c\\"})), (std::vector<std::string>{"a", "b\\c\\"}));
}

}  // namespace
}  // namespace tandrel
