// SPDX-License-Identifier: GPL-3.0-or-later
// The exclusion's two values beside the eight of the settings key: read, written, and a value of
// another type.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/settings/SettingsMachine.h"

namespace tandrel {
namespace {

using namespace tandrel::testing;

using Machine = SettingsMachine;

// Starts from PlainWindow, so the exclusion is the one thing that differs from a plain close.
SettingsSnapshot Window(ExcludeSettings exclude) {
  SettingsSnapshot s = PlainWindow();
  s.Exclude = std::move(exclude);
  return s;
}

TEST(ExcludeSettings, WhatACloseWritesTheNextStartReads) {
  Machine m;
  // The start fills m.registry, and SaveSettings writes through it, so a Load comes before the
  // save.
  m.Load();
  const ExcludeSettings exclude{{"*.tmp", ".git\\", "~$*", "!keep.tmp", "docs\\build\\"}, true};
  SaveSettings(m.registry, Window(exclude));
  // The patterns are joined with ";" in their given order, "!" and trailing backslashes included;
  // the Git option is a number of its own.
  EXPECT_EQ(m.Stored()["Exclude"], Sz("*.tmp;.git\\;~$*;!keep.tmp;docs\\build\\"));
  EXPECT_EQ(m.Stored()["ExcludeGit"], Dword(1));
  EXPECT_EQ(m.Load().Exclude, exclude);

  // Taken back to nothing, the values say so.
  SaveSettings(m.registry, Window({}));
  // Values that are already stored are overwritten with empty text and 0, not left out; otherwise
  // the old patterns would be back at the next start.
  EXPECT_EQ(m.Stored()["Exclude"], Sz(""));
  EXPECT_EQ(m.Stored()["ExcludeGit"], Dword(0));
  EXPECT_EQ(m.Load().Exclude, ExcludeSettings{});
}

TEST(ExcludeSettings, WithoutThemTheKeyReadsAndIsWrittenAsBefore) {
  Machine m;
  EXPECT_EQ(m.Load().Exclude, ExcludeSettings{});
  SaveSettings(m.registry, Window({}));
  // count() rather than [], which would insert the missing name and spoil the size checked below.
  EXPECT_EQ(m.Stored().count("Exclude"), 0u);
  EXPECT_EQ(m.Stored().count("ExcludeGit"), 0u);
  EXPECT_EQ(m.Stored().size(), 8u);
}

TEST(ExcludeSettings, AValueOfAnotherTypeReadsAsTheDefault) {
  struct Case {
    const char* name;
    Values stored;
    ExcludeSettings expected;
  };
  // Each value falls back on its own: patterns stored as a number are dropped while the Git option
  // beside them still counts, and the other way round. A number other than 0 or 1, such as 2,
  // reads as off.
  const std::vector<Case> cases{
      {"patterns as a number", {{"Exclude", Dword(7)}, {"ExcludeGit", Dword(1)}}, {{}, true}},
      {"patterns as bytes", {{"Exclude", Binary("*.tmp")}}, {}},
      {"the Git option as text", {{"Exclude", Sz("*.o")}, {"ExcludeGit", Sz("1")}}, {{"*.o"}, false}},
      {"the Git option too short", {{"ExcludeGit", Binary("\x01")}}, {}},
      {"the Git option neither 0 nor 1", {{"ExcludeGit", Dword(2)}}, {}},
      {"patterns as expandable text", {{"Exclude", ExpandSz("*.bak")}}, {{"*.bak"}, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.Stored() = c.stored;
    // A sound value beside the bad one shows that the rest of the key is still read.
    m.Stored()["FontName"] = Sz("Arial");
    LoadedSettings loaded;
    ASSERT_NO_THROW(loaded = m.Load());
    EXPECT_EQ(loaded.Exclude, c.expected);
    EXPECT_EQ(loaded.FontName, std::optional<std::string>("Arial"));
    EXPECT_TRUE(m.registry);
  }
}

TEST(ExcludeSettings, WorkWithoutAWindowReadsThemAlone) {
  Machine m;
  // Height1 as text would make Load throw, as the next test shows, so a result here proves that
  // the window's values are not looked at.
  m.Stored() = {{"Exclude", Sz("*.o;build\\")}, {"ExcludeGit", Dword(1)}, {"Height1", Sz("x")}};
  EXPECT_EQ(LoadExcludeSettings(m.fake), (ExcludeSettings{{"*.o", "build\\"}, true}));
  EXPECT_EQ(m.fake.registryCloses, 0);
  EXPECT_EQ(m.fake.registryWrites.size(), 0u);
}

TEST(ExcludeSettings, TheSpecsOwnValuesKeepTheirRules) {
  // A wrong type of one of the eight still stops the start, also beside the two.
  Machine m;
  // The exclusion is well formed here; Height1 alone, text in place of a number, causes the
  // exception and leaves no key open.
  m.Stored() = {{"Exclude", Sz("*.tmp")}, {"Height1", Sz("200")}};
  EXPECT_THROW(m.Load(), ERegistryException);
  EXPECT_FALSE(m.registry);
}

}  // namespace
}  // namespace tandrel
