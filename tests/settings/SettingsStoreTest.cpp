// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store over the in-memory platform: what a start reads and applies, what a close
// writes, and what a stored value of the wrong type or size does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/settings/SettingsMachine.h"

namespace tandrel {
namespace {

using namespace tandrel::testing;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Shifting the integer puts the least significant byte first whatever the host's byte order. For
// 9.0 the bits are 0x4022000000000000, so the result is six zero bytes, then 22 40, the same as
// kDouble9.
std::string DoubleBytes(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  std::string out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFFu));
  return out;
}

// A machine with one drive of each type: A: removable, C: and D: fixed, E: CD-ROM, N: network,
// R: RAM disk, U: of undetermined type. The system folder is C:\WINDOWS\SYSTEM.
struct Machine : SettingsMachine {
  // A letter left out of this list has no drive behind it. The folder test relies on that for Q:,
  // so adding Q here would change what that case checks.
  Machine()
      : SettingsMachine({{'A', DRIVE_REMOVABLE},
                         {'C', DRIVE_FIXED},
                         {'D', DRIVE_FIXED},
                         {'E', DRIVE_CDROM},
                         {'N', DRIVE_REMOTE},
                         {'R', DRIVE_RAMDISK},
                         {'U', DRIVE_UNKNOWN}}) {}
};

// Each field differs from what a first start yields, so a value that was not written shows up in a
// comparison. Tests change single fields of the copy they get.
SettingsSnapshot SomeWindow() {
  SettingsSnapshot s;
  s.Placement = WindowPlacement{44, 2, SW_SHOWMAXIMIZED, -32000, -32000, -4, -4, 10, 20, 710, 520};
  s.Height1 = 210;
  s.Width1 = 150;
  s.Width2 = 160;
  s.FontSize = 11;
  s.FontName = "Arial";
  s.Path1 = "D:\\WORK\\";
  s.Path2 = "N:\\SHARE\\";
  return s;
}

// The message of the registry exception that a start raises.
std::string StartFailure(Machine& m) {
  // Only a registry exception becomes text; an exception of another kind leaves the helper and
  // fails the test by itself.
  try {
    m.Load();
  } catch (const ERegistryException& e) {
    return e.what();
  }
  // This text matches no expected message, so a start that wrongly succeeds fails the caller's
  // comparison with a readable reason.
  return "no exception";
}

// --- start -----------------------------------------------------------------------------------

TEST(SettingsLoad, FirstRunCreatesTheKeyAndKeepsTheDesignedValues) {
  Machine m;
  // Without this check, the count of 1 after the start could come from a key that was there
  // already.
  ASSERT_EQ(m.fake.registry.count(kSettingsKey), 0u);

  const LoadedSettings loaded = m.Load();

  EXPECT_EQ(m.fake.registry.count(kSettingsKey), 1u);
  // With no stored folder, both panes fall back to the root of the system folder:
  // C:\WINDOWS\SYSTEM gives C:\.
  EXPECT_EQ(loaded.Path1, "C:\\");
  EXPECT_EQ(loaded.Path2, "C:\\");
  // The other settings come back as empty optionals rather than as defaults, which tells the
  // caller to leave the designed value alone.
  EXPECT_FALSE(loaded.FontSize);
  EXPECT_FALSE(loaded.FontName);
  EXPECT_FALSE(loaded.Placement);
  EXPECT_FALSE(loaded.Height1);
  EXPECT_FALSE(loaded.Width1);
  EXPECT_FALSE(loaded.Width2);
  ASSERT_TRUE(m.registry);
  EXPECT_TRUE(m.Stored().empty()) << "reading writes nothing";
}

TEST(SettingsLoad, FirstCloseWritesAllEightValues) {
  Machine m;
  m.Load();
  SettingsSnapshot window;
  window.Placement = DesignedPlacement();
  window.Height1 = 200;
  window.Width1 = 137;
  window.Width2 = 137;
  window.FontSize = 9;
  window.FontName = "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
  window.Path1 = "C:\\";
  window.Path2 = "C:\\";

  SaveSettings(m.registry, window);

  // Comparing the whole map also catches a ninth value or a wrong type. The font size is an int in
  // the snapshot but is stored as the eight bytes of a double, so 9 becomes kDouble9.
  EXPECT_EQ(m.Stored(), (Values{
                            {"WndPlace", Binary(EncodePlacement(DesignedPlacement()))},
                            {"Height1", Dword(200)},
                            {"Width1", Dword(137)},
                            {"Width2", Dword(137)},
                            {"FontSize", Binary(kDouble9)},
                            {"FontName", Sz(window.FontName)},
                            {"Path1", Sz("C:\\")},
                            {"Path2", Sz("C:\\")},
                        }));
}

// One start: nullopt means that the value is not stored at all, which differs from a stored empty
// text. The system folder supplies the root expected wherever a stored folder is dropped.
struct FolderCase {
  const char* what;
  std::optional<RegValue> path1, path2;
  std::string systemDirectory;
  std::string expect1, expect2;
};

// Each pane is judged on its own, by the type of the drive its folder names. "D:" is enough to
// name one, while "D" and a \\server path name none and give way to the default. Texts with a zero
// byte need their explicit length: the 12 bytes of the first read as D:\WORK\, and the 4 bytes of
// the second start with the zero and so read as empty. In the last case the byte 5C after 83 has
// the value of a backslash and must still come back unchanged.
TEST(SettingsLoad, StoredFoldersAreKeptOnlyOnFixedAndNetworkDrives) {
  const std::string sys = "C:\\WINDOWS\\SYSTEM";
  const std::vector<FolderCase> cases = {
      {"floppy upper replaced, fixed lower kept", Sz("A:\\DATA\\"), Sz("D:\\WORK\\"), sys,
       "C:\\", "D:\\WORK\\"},
      {"empty upper alone defaulted", Sz(""), Sz("D:\\WORK\\"), sys, "C:\\", "D:\\WORK\\"},
      {"absent upper alone defaulted", std::nullopt, Sz("D:\\WORK\\"), sys, "C:\\",
       "D:\\WORK\\"},
      {"lower on a drive letter that no longer exists", Sz("D:\\WORK\\"), Sz("Q:\\OLD\\"), sys,
       "D:\\WORK\\", "C:\\"},
      {"network drive kept", Sz("N:\\SHARE\\X\\"), Sz("C:\\"), sys, "N:\\SHARE\\X\\", "C:\\"},
      {"lower-case drive letters name their drives", Sz("d:\\work\\"), Sz("n:\\share\\"), sys,
       "d:\\work\\", "n:\\share\\"},
      {"lower-case letter of a removable drive", Sz("a:\\data\\"), Sz("d:\\"), sys, "C:\\",
       "d:\\"},
      {"CD-ROM and RAM disk forgotten", Sz("E:\\"), Sz("R:\\TMP\\"), sys, "C:\\", "C:\\"},
      {"drive of undetermined type forgotten", Sz("U:\\X\\"), Sz("D:\\"), sys, "C:\\", "D:\\"},
      {"a two-byte folder gives a two-byte root", Sz("D:"), Sz("N:"), sys, "D:", "N:"},
      {"a root naming no drive", Sz("D"), Sz("\\\\server\\share\\"), sys, "C:\\", "C:\\"},
      {"the system folder's root keeps its case", std::nullopt, Sz("D:\\"),
       "c:\\windows\\system", "c:\\", "D:\\"},
      {"the system folder on another drive", Sz("A:\\"), std::nullopt, "D:\\SYS", "D:\\",
       "D:\\"},
      {"an expandable text is taken literally", ExpandSz("D:\\%WORK%\\"),
       ExpandSz("%HOMEDRIVE%\\"), sys, "D:\\%WORK%\\", "C:\\"},
      {"a text ends at its first zero byte", Sz(std::string("D:\\WORK\\\0E:\\", 12)),
       Sz(std::string("\0D:\\", 4)), sys, "D:\\WORK\\", "C:\\"},
      {"an empty value of any type reads as empty", RegValue{REG_DWORD, ""},
       RegValue{REG_BINARY, ""}, sys, "C:\\", "C:\\"},
      {"folder bytes kept exactly", Sz("D:\\\x83\x5C\\\xFF\\"), Sz("N:\\\xE3\x81\x82\\"), sys,
       "D:\\\x83\x5C\\\xFF\\", "N:\\\xE3\x81\x82\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case keeps the values of one case from reaching the next.
    Machine m;
    m.fake.SetSystemDirectory(c.systemDirectory);
    if (c.path1) m.Stored()["Path1"] = *c.path1;
    if (c.path2) m.Stored()["Path2"] = *c.path2;

    const LoadedSettings loaded = m.Load();

    EXPECT_EQ(loaded.Path1, c.expect1);
    EXPECT_EQ(loaded.Path2, c.expect2);
  }
}

// The limits apply to the truncated number, not to the stored one: 2147483647.9 still fits as
// 2147483647, while 2147483648.0 does not. Converting a double outside the range of int is
// undefined in C++, so such values, NaN and the infinities have to be sorted out before the
// conversion. The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not
// fit in an int.
TEST(SettingsLoad, FontSizeIsTruncatedTowardZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<std::string, std::optional<int>>> cases = {
      {kDouble10_9, 10},
      {kDouble11, 11},
      {DoubleBytes(-3.7), -3},
      {DoubleBytes(0.99), 0},
      {DoubleBytes(2147483647.9), 2147483647},
      {DoubleBytes(-2147483648.9), -2147483647 - 1},
      // No whole number of points: the designed size stays.
      {DoubleBytes(nan), std::nullopt},
      {DoubleBytes(inf), std::nullopt},
      {DoubleBytes(-inf), std::nullopt},
      {DoubleBytes(2147483648.0), std::nullopt},
      {DoubleBytes(-1e300), std::nullopt},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    Machine m;
    m.Stored()["FontSize"] = Binary(bytes);
    EXPECT_EQ(m.Load().FontSize, expected);
  }
}

// Emptiness is judged after the text is cut at its first zero byte. "\0Arial" therefore counts as
// empty and leaves the designed font, while "Arial\0Black" gives Arial. A name between percent
// signs is not expanded.
TEST(SettingsLoad, FontNameIsAppliedOnlyWhenNotEmpty) {
  const std::vector<std::pair<std::optional<RegValue>, std::optional<std::string>>> cases = {
      {std::nullopt, std::nullopt},
      {Sz(""), std::nullopt},
      {RegValue{REG_BINARY, ""}, std::nullopt},
      {Sz(std::string("\0Arial", 6)), std::nullopt},
      {Sz("Arial"), "Arial"},
      {Sz(std::string("Arial\0Black", 11)), "Arial"},
      {ExpandSz("%FONT%"), "%FONT%"},
      {Sz("\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"),
       "\x82\x6C\x82\x72 \x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E"},
  };
  for (const auto& [stored, expected] : cases) {
    SCOPED_TRACE(stored ? ::testing::PrintToString(stored->Data) : "absent");
    Machine m;
    if (stored) m.Stored()["FontName"] = *stored;
    EXPECT_EQ(m.Load().FontName, expected);
  }
}

// The stored bytes are laid over the designed placement, and then the length is set to 44, the
// size of eleven 4-byte fields. In the record that ends inside a field, eight fields fill 32 bytes
// and 34 12 replaces the low half of top. The designed top is -1, or FFFFFFFF, so it becomes
// FFFF1234, and right and bottom keep their design.
TEST(SettingsLoad, StoredPlacementIsAppliedWithItsLengthSetTo44) {
  const WindowPlacement d = DesignedPlacement();
  struct Case {
    const char* what;
    std::string stored;
    WindowPlacement expected;
  };
  const std::vector<Case> cases = {
      {"length field 0", Record({0, 0, 1, 0, 0, 0, 0, 100, 50, 900, 650}),
       WindowPlacement{44, 0, 1, 0, 0, 0, 0, 100, 50, 900, 650}},
      {"length field 12345", Record({12345, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8}),
       WindowPlacement{44, 2, 3, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"length field all ones, negative positions",
       Record({0xFFFFFFFF, 1, 2, 0xFFFF8300, 0xFFFF8300, 0xFFFFFFFC, 0xFFFFFFFC, 0xFFFFFE0C,
               0xFFFFFFFF, 10, 0x7FFFFFFF}),
       WindowPlacement{44, 1, 2, -32000, -32000, -4, -4, -500, -1, 10, 0x7FFFFFFF}},
      {"short record fills only the leading fields", Record({0, 2, 3}),
       WindowPlacement{44, 2, 3, d.minX, d.minY, d.maxX, d.maxY, d.left, d.top, d.right,
                       d.bottom}},
      {"record ending inside a field",
       Record({44, 0, 5, 7, 8, 9, 10, 11}) + Bytes({0x34, 0x12}),
       WindowPlacement{44, 0, 5, 7, 8, 9, 10, 11, static_cast<std::int32_t>(0xFFFF1234), d.right,
                       d.bottom}},
      {"empty record", "", WindowPlacement{44, d.flags, d.showCmd, d.minX, d.minY, d.maxX,
                                           d.maxY, d.left, d.top, d.right, d.bottom}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    m.Stored()["WndPlace"] = Binary(c.stored);
    const LoadedSettings loaded = m.Load();
    // Even an empty record counts as a stored placement, unlike an absent value. The assertion
    // ends the test before an empty optional could be dereferenced below.
    ASSERT_TRUE(loaded.Placement);
    EXPECT_EQ(*loaded.Placement, c.expected);
  }
}

TEST(SettingsLoad, PaneSizesAreSigned32BitValues) {
  Machine m;
  m.Stored()["Height1"] = Dword(250);
  // 0xFFFFFFF6 is -10 in two's complement; it is neither refused nor clamped.
  m.Stored()["Width1"] = Dword(0xFFFFFFF6);
  const LoadedSettings loaded = m.Load();
  EXPECT_EQ(loaded.Height1, 250);
  EXPECT_EQ(loaded.Width1, -10);
  EXPECT_FALSE(loaded.Width2);
}

// Type and size both count: four bytes stored as binary are no pane height, and eight bytes stored
// as a DWORD are no font size. A placement may be shorter than 44 bytes, but 45 is already too
// long. An empty binary value is refused here for a width and the font size, although the folders
// and the font name accept one as empty text.
TEST(SettingsLoad, ValueOfUnexpectedTypeOrSizeStopsTheStartAndWritesNothing) {
  const std::vector<std::pair<std::string, RegValue>> cases = {
      {"Height1", Binary(Bytes({200, 0, 0, 0}))},
      {"Height1", RegValue{REG_QWORD, std::string(8, '\0')}},
      {"Width1", Sz("137")},
      {"Width2", Binary("")},
      {"WndPlace", Binary(std::string(48, '\0'))},
      {"WndPlace", Binary(std::string(45, '\0'))},
      {"WndPlace", Sz(std::string(44, 'x'))},
      {"FontSize", Binary(Bytes({0, 0, 0x10, 0x41}))},
      {"FontSize", Binary(kDouble9 + '\0')},
      {"FontSize", Binary("")},
      {"FontSize", RegValue{REG_DWORD, kDouble9}},
      {"Path1", Dword(5)},
      {"Path2", Binary("D:\\")},
      {"FontName", RegValue{REG_MULTI_SZ, std::string("Arial\0", 6)}},
  };
  for (const auto& [name, bad] : cases) {
    SCOPED_TRACE(name + " " + ::testing::PrintToString(bad.Data));
    Machine m;
    // Everything stored here is valid, so the one value replaced below is the only possible cause
    // of the exception.
    m.Stored() = {{"Path1", Sz("D:\\WORK\\")}, {"FontSize", Binary(kDouble10_9)},
                  {"WndPlace", Binary(Record({44, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4}))},
                  {"Height1", Dword(1)},        {"Width1", Dword(2)},
                  {"Width2", Dword(3)}};
    m.Stored()[name] = bad;
    const Values before = m.Stored();

    EXPECT_EQ(StartFailure(m), "Invalid data type for '" + name + "'");

    EXPECT_FALSE(m.registry) << "no key is left open to be saved";
    EXPECT_EQ(m.Stored(), before);
    // The refused start lets go of the key without a counted close, and the stored values stay as
    // they were.
    EXPECT_EQ(m.fake.registryCloses, 0);
    EXPECT_TRUE(m.fake.registryWrites.empty());
  }
}

// Reading order is not writing order. Each case pairs values whose order differs between the two:
// Width2 is written before Path2, for example, yet Path2 is the one named.
TEST(SettingsLoad, TheFirstBadValueInReadingOrderIsNamed) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"Width2", "Path2"}, "Path2"},
      {{"Height1", "FontSize"}, "FontSize"},
      {{"Width1", "WndPlace", "FontName"}, "FontName"},
  };
  for (const auto& [bad, named] : cases) {
    SCOPED_TRACE(named);
    Machine m;
    for (const auto& name : bad) m.Stored()[name] = RegValue{REG_MULTI_SZ, "x"};
    EXPECT_EQ(StartFailure(m), "Invalid data type for '" + named + "'");
  }
}

// --- close -----------------------------------------------------------------------------------

TEST(SettingsSave, WritesTheEightValuesInOrderAndClosesTheKeyOnce) {
  Machine m;
  // A value the store does not know must survive the save, so the key may not be emptied and
  // rebuilt.
  m.Stored()["Other"] = Sz("left alone");
  m.Load();
  SettingsSnapshot window = SomeWindow();
  // The record must still start with 44, whatever length the window reports.
  window.Placement.length = 0;
  window.Width2 = -5;
  window.Path2 = "";

  SaveSettings(m.registry, window);

  EXPECT_FALSE(m.registry);
  EXPECT_EQ(m.fake.registryOpens, 1);
  EXPECT_EQ(m.fake.registryCloses, 1);
  // The map compared below is sorted by name and cannot show the order of the writes; this list
  // can, and it also shows a value written twice.
  EXPECT_THAT(m.fake.registryWrites, ElementsAreArray(kWriteOrder));
  // In the placement bytes, -32000 is 00 83 FF FF, 710 is C6 02 00 00 and 520 is 08 02 00 00. The
  // width of -5 is stored as 0xFFFFFFFB.
  EXPECT_EQ(m.Stored(),
            (Values{
                {"WndPlace", Binary(Bytes({44, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0,
                                           0x00, 0x83, 0xFF, 0xFF, 0x00, 0x83, 0xFF, 0xFF,
                                           0xFC, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF,
                                           10, 0, 0, 0, 20, 0, 0, 0, 0xC6, 2, 0, 0, 8, 2, 0, 0}))},
                {"Height1", Dword(210)},
                {"Width1", Dword(150)},
                {"Width2", Dword(0xFFFFFFFB)},
                {"FontSize", Binary(kDouble11)},
                {"FontName", Sz("Arial")},
                {"Path1", Sz("D:\\WORK\\")},
                {"Path2", Sz("")},
                {"Other", Sz("left alone")},
            }));
}

// Only SW_MINIMIZE is replaced, so a window closed in that state is not stored as minimised.
// SW_SHOWMINIMIZED is a different command and goes through unchanged.
TEST(SettingsSave, MinimiseIsStoredAsShowAndEveryOtherShowCommandAsItIs) {
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
      {SW_MINIMIZE, SW_SHOW}, {SW_SHOWMINIMIZED, SW_SHOWMINIMIZED},
      {SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED}, {SW_SHOWNORMAL, SW_SHOWNORMAL},
      {SW_SHOW, SW_SHOW}, {0, 0}, {7, 7}};
  for (const auto& [shown, stored] : cases) {
    SCOPED_TRACE(shown);
    Machine m;
    m.Load();
    SettingsSnapshot window = SomeWindow();
    window.Placement = WindowPlacement{44, 0, shown, 0, 0, 0, 0, 1, 2, 3, 4};
    SaveSettings(m.registry, window);
    EXPECT_EQ(m.Stored()["WndPlace"], Binary(Record({44, 0, stored, 0, 0, 0, 0, 1, 2, 3, 4})));
  }
}

TEST(SettingsSave, APaneWithoutFolderGetsTheDefaultRootAtTheNextStart) {
  Machine m;
  m.Load();
  SettingsSnapshot window = SomeWindow();
  window.Path1 = "";
  SaveSettings(m.registry, window);
  // The save stores the empty text as it is; the default root is put in by the next start, not by
  // the close.
  EXPECT_EQ(m.Stored()["Path1"], Sz(""));

  const LoadedSettings next = m.Load();
  EXPECT_EQ(next.Path1, "C:\\");
  EXPECT_EQ(next.Path2, "N:\\SHARE\\");
}

TEST(SettingsSave, AFailedSaveFreesTheKeyKeepsWhatWasStoredAndSaysWhere) {
  Machine m;
  m.Stored() = {{"Path1", Sz("D:\\OLD\\")}, {"Height1", Dword(99)}};
  m.Load();
  // The copy is taken after the start, so a difference found later can only come from the save.
  const Values before = m.Stored();
  m.fake.failRegistrySave = true;

  try {
    SaveSettings(m.registry, SomeWindow());
    // Without an exception the checks in the handler would be skipped and the test could pass, so
    // this line reports the failure itself.
    ADD_FAILURE() << "no exception";
  } catch (const ESettingsSaveError& e) {
    EXPECT_EQ(e.Location(), "HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel");
    const std::string message = SaveFailureMessage(e);
    EXPECT_THAT(message, HasSubstr(e.Location()));
    EXPECT_THAT(message, HasSubstr(e.what()));
    for (const char* name : kWriteOrder) EXPECT_THAT(message, HasSubstr(name));
    EXPECT_THAT(message, HasSubstr("設定を保存できませんでした"));
  }

  // The caller's key is released even though the save threw, so a later call has nothing left to
  // write through.
  EXPECT_FALSE(m.registry);
  EXPECT_EQ(m.Stored(), before);
  EXPECT_EQ(m.fake.registryCloses, 0);
}

// Callers that handle only ERegistryException also catch a failed save. EXPECT_THROW accepts
// derived types, so this holds for ESettingsSaveError.
TEST(SettingsSave, AFailedSaveIsARegistryException) {
  Machine m;
  m.Load();
  m.fake.failRegistrySave = true;
  EXPECT_THROW(SaveSettings(m.registry, SomeWindow()), ERegistryException);
}

TEST(SettingsSave, NothingIsWrittenOnceTheKeyIsClosed) {
  Machine m;
  m.Load();
  SaveSettings(m.registry, SomeWindow());
  // This marks the store after the first save. A second save that wrote anything would replace the
  // 1 with 999.
  m.Stored()["Height1"] = Dword(1);

  SettingsSnapshot other = SomeWindow();
  other.Height1 = 999;
  SaveSettings(m.registry, other);

  EXPECT_EQ(m.fake.registryOpens, 1);
  EXPECT_EQ(m.fake.registryCloses, 1);
  EXPECT_EQ(m.Stored()["Height1"], Dword(1));
}

// The values are chosen to pass through unchanged: SW_MINIMIZE would come back as SW_SHOW, a
// length other than 44 would be corrected, and a folder on a removable drive would be dropped.
// Negative coordinates, a width of -1 and the largest int check that signs and full range survive.
TEST(SettingsStoreRoundTrip, WhatACloseWritesTheNextStartApplies) {
  Machine m;
  m.fake.SetCodePage(FakePlatform::CodePage::Cp932);
  m.Load();
  SettingsSnapshot window;
  window.Placement = WindowPlacement{44, 2, SW_SHOWMINIMIZED, -32000, -32000, -8, -8,
                                     -1920, 30, -100, 1000};
  window.Height1 = 333;
  window.Width1 = -1;
  window.Width2 = 2147483647;
  window.FontSize = 14;
  window.FontName = "\x82\x6C\x82\x72 \x96\xBE\x92\xA9";
  window.Path1 = "d:\\\x83\x5C\x83\x74\x83\x67\\";
  window.Path2 = "N:\\SHARE\\";
  SaveSettings(m.registry, window);

  const LoadedSettings loaded = m.Load();

  // An optional equals a plain value only when it holds one, so a setting that was not read fails
  // here too.
  EXPECT_EQ(loaded.Placement, window.Placement);
  EXPECT_EQ(loaded.Height1, window.Height1);
  EXPECT_EQ(loaded.Width1, window.Width1);
  EXPECT_EQ(loaded.Width2, window.Width2);
  EXPECT_EQ(loaded.FontSize, window.FontSize);
  EXPECT_EQ(loaded.FontName, window.FontName);
  EXPECT_EQ(loaded.Path1, window.Path1);
  EXPECT_EQ(loaded.Path2, window.Path2);
  // One open for each start: the save gave up the first key, and the second start opened its own.
  EXPECT_EQ(m.fake.registryOpens, 2);
}

}  // namespace
}  // namespace tandrel
