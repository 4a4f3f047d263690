// SPDX-License-Identifier: GPL-3.0-or-later
// The size the preview of bringing a pair in step closed at, kept beside the eight values of the
// settings key: written only once there is one, read back, and a value that is no size.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/settings/SettingsMachine.h"

namespace tandrel {
namespace {

using namespace tandrel::testing;

using Machine = SettingsMachine;

TEST(PreviewSizeSettings, WhatACloseWritesTheNextStartReads) {
  Machine m;
  m.Load();
  SettingsSnapshot state = PlainWindow();
  state.PreviewWidth = 900;
  state.PreviewHeight = 560;
  SaveSettings(m.registry, state);
  EXPECT_EQ(m.Stored()["PreviewWidth"], Dword(900));
  EXPECT_EQ(m.Stored()["PreviewHeight"], Dword(560));
  const LoadedSettings loaded = m.Load();
  EXPECT_EQ(loaded.PreviewWidth, std::optional<std::int32_t>(900));
  EXPECT_EQ(loaded.PreviewHeight, std::optional<std::int32_t>(560));
  // A close without a size (the preview not opened in that run) keeps the one stored.
  SaveSettings(m.registry, PlainWindow());
  EXPECT_EQ(m.Stored()["PreviewWidth"], Dword(900));
}

TEST(PreviewSizeSettings, WithoutThemTheKeyIsWrittenAsBefore) {
  Machine m;
  const LoadedSettings loaded = m.Load();
  EXPECT_FALSE(loaded.PreviewWidth);
  SaveSettings(m.registry, PlainWindow());
  EXPECT_EQ(m.Stored().count("PreviewWidth"), 0u);
  EXPECT_EQ(m.Stored().size(), 8u);
}

TEST(PreviewSizeSettings, AValueThatIsNoSizeReadsAsNone) {
  struct Case {
    const char* name;
    Values stored;
  };
  const std::vector<Case> cases{
      {"width as text", {{"PreviewWidth", Sz("900")}, {"PreviewHeight", Dword(500)}}},
      {"height missing", {{"PreviewWidth", Dword(900)}}},
      {"width zero", {{"PreviewWidth", Dword(0)}, {"PreviewHeight", Dword(500)}}},
      {"height below zero", {{"PreviewWidth", Dword(900)}, {"PreviewHeight", Dword(0xFFFFFFF0u)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.Stored() = c.stored;
    LoadedSettings loaded;
    ASSERT_NO_THROW(loaded = m.Load());
    EXPECT_FALSE(loaded.PreviewWidth);
    EXPECT_FALSE(loaded.PreviewHeight);
    EXPECT_TRUE(m.registry);
  }
}

}  // namespace
}  // namespace tandrel
