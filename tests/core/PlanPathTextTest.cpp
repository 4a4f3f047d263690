// SPDX-License-Identifier: GPL-3.0-or-later
// How --plan writes a path: every name on one line, unambiguous, and leading back to its exact
// bytes; and the raw form for entries ended by NUL bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PlanPathText.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {
namespace {

// The bytes a written path stands for: \#ooo is the byte ooo, any other backslash a '/'.
std::string Unescaped(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
    } else if (i + 4 < text.size() && text[i + 1] == '#') {
      bytes += static_cast<char>(std::stoi(text.substr(i + 2, 3), nullptr, 8));
      i += 4;
    } else {
      bytes += '/';
    }
  }
  return bytes;
}

std::string Escaped(const std::string& name) {
  std::string out;
  AppendEscapedName(out, name);
  return out;
}

TEST(PlanPathTextTest, EachNameIsWrittenAsTheTableSays) {
  const struct {
    std::string name;
    std::string written;
  } cases[] = {
      {"plain.txt", "plain.txt"},
      {"with space and ~$!.txt", "with space and ~$!.txt"},
      {"nl\n> forged", "nl\\#012> forged"},
      {"cr\r", "cr\\#015"},
      {"\x1b[2J", "\\#033[2J"},
      {"del\x7f", "del\\#177"},
      {std::string("nul\0x", 5), "nul\\#000x"},
      {"c1\xC2\x85next-line", "c1\\#302\\#205next-line"},
      {"ls\xE2\x80\xA8ps\xE2\x80\xA9", "ls\\#342\\#200\\#250ps\\#342\\#200\\#251"},
      {"back\\slash", "back\\#134slash"},
      {"#start", "\\#043start"},
      {"mid#dle#", "mid#dle#"},
      {"a -> b", "a -\\#076 b"},
      {"a->b >c", "a->b >c"},
      {"latin1 \xE9t\xE9", "latin1 \\#351t\\#351"},
      {"overlong \xC0\xAF", "overlong \\#300\\#257"},
      {"surrogate \xED\xA0\x80", "surrogate \\#355\\#240\\#200"},
      {"too high \xF4\x90\x80\x80", "too high \\#364\\#220\\#200\\#200"},
      {"cut \xE3\x81", "cut \\#343\\#201"},
      {"\xE5\x86\x99\xE7\x9C\x9F \xC3\x84 \xF0\x9F\x98\x80 \xC2\xA0",
       "\xE5\x86\x99\xE7\x9C\x9F \xC3\x84 \xF0\x9F\x98\x80 \xC2\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(Escaped(c.name), c.written);
    EXPECT_EQ(Unescaped(c.written), c.name);
  }
}

// Whatever the bytes, the written form is printable text with no line end, and leads back.
TEST(PlanPathTextTest, EveryByteInEveryPlaceLeadsBack) {
  for (int byte = 0; byte < 256; ++byte)
    for (const char* around : {"", "x", "#", "\\", " -"}) {
      const std::string name = std::string(around) + static_cast<char>(byte) + around;
      const std::string written = Escaped(name);
      SCOPED_TRACE(written);
      for (const char c : written) {
        EXPECT_GE(static_cast<unsigned char>(c), 0x20);
        EXPECT_NE(c, 0x7F);
      }
      EXPECT_EQ(Unescaped(written), name);
    }
}

TEST(PlanPathTextTest, PathsKeepTheirFoldersAndGiveTheHostsBackslashBack) {
  PosixPlatform platform({{'C', "/", DRIVE_FIXED}});
  // A backslash in a host name is shown as U+F05C in the program's paths.
  const std::string path = "sub\\#x\\a\xEF\x81\x9C" "b\\folder\\";
  EXPECT_EQ(EscapedPlanPath(platform, path), "sub\\\\#043x\\a\\#134b\\folder\\");
  EXPECT_EQ(Unescaped(EscapedPlanPath(platform, path)), "sub/#x/a\\b/folder/");
  EXPECT_EQ(RawPlanPath(platform, path), "sub/#x/a\\b/folder/");
  EXPECT_EQ(RawPlanPath(platform, "nl\nname"), "nl\nname");
  // A drive path, as standard error names what could not be read.
  EXPECT_EQ(EscapedPlanPath(platform, "C:\\up\\locked\x1b\\"), "C:\\up\\locked\\#033\\");
}

}  // namespace
}  // namespace tandrel
