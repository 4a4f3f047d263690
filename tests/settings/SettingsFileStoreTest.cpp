// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store over this machine's platform: the key kept in
// $XDG_CONFIG_HOME/Quorrin/Tandrel.reg, read at start and replaced at close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/regfile/RegFileStore.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/platform/HostFiles.h"
#include "settings/Settings.h"
#include "tests/settings/SettingsValues.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using namespace tandrel::testing;
using ::testing::HasSubstr;

// Everything in the file before the value lines, with CRLF line ends; WriteFile puts it in front
// of what a test gives.
const char* const kHeader =
    "Windows Registry Editor Version 5.00\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]\r\n";

// A scratch folder holding the drives' host folders (C: and D: fixed, A: removable) and the
// user's configuration folder, which $XDG_CONFIG_HOME names while a test runs.
class SettingsFile : public ::testing::Test {
 protected:
  SettingsFile() {
    // mkdtemp replaces the X's in place, so it needs a writable string and not a constant.
    std::string pattern = (fs::temp_directory_path() / "tandrel-settings-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    for (const char* sub : {"c", "d", "a", "config"}) fs::create_directory(root_ / sub);
    // Copied before setenv, which may invalidate the pointer that getenv returned. No value at all
    // is remembered as an empty optional, so that the destructor can tell "unset" from "set to
    // nothing".
    const char* old = ::getenv("XDG_CONFIG_HOME");
    if (old) oldConfigHome_ = old;
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  ~SettingsFile() override {
    if (oldConfigHome_)
      ::setenv("XDG_CONFIG_HOME", oldConfigHome_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    // One test takes away the write permission of this folder, and remove_all could not empty it
    // then. The error code covers tests in which the folder was never made.
    fs::permissions(Folder(), fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  // C: and D: are fixed and A: is removable, which decides the folders a start accepts; any other
  // letter, such as Q:, is no drive. The system folder lies on C:, the drive whose root replaces a
  // refused folder.
  std::unique_ptr<Platform> MakePlatform() {
    return std::make_unique<PosixPlatform>(
        std::vector<DriveEntry>{{'C', (root_ / "c").string(), DRIVE_FIXED},
                                {'D', (root_ / "d").string(), DRIVE_FIXED},
                                {'A', (root_ / "a").string(), DRIVE_REMOVABLE}},
        "C:\\usr\\lib");
  }

  const fs::path& Root() const { return root_; }
  // Not made by the constructor: on a first run the save has to create it.
  fs::path Folder() const { return root_ / "config" / "Quorrin"; }
  fs::path File() const { return Folder() / "Tandrel.reg"; }

  // Replaces the whole file, so a loop over cases can call it again without traces of the case
  // before. The stream is a temporary, closed at the end of the statement, and the bytes are on
  // hand for the next Load.
  void WriteFile(const std::string& valueLines) {
    fs::create_directories(Folder());
    std::ofstream(File(), std::ios::binary) << kHeader << valueLines;
  }
  // A missing file reads as an empty string, not as an error.
  std::string ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Compared before and after a step to show that no extra file was left or made. It throws when
  // the folder does not exist, so call WriteFile or Save first.
  std::set<std::string> FolderNames() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Folder())) names.insert(e.path().filename());
    return names;
  }
  // The values of the file, as the store reads them.
  RegValueMap StoredValues() const {
    RegValueMap values;
    std::string error;
    EXPECT_TRUE(ParseRegFile(ReadFile(), kSettingsKey, values, error)) << error;
    return values;
  }

  // One start of the program. The platform is new each time and ends with this call, so values
  // come from the file and not from an earlier start; the open key stays in `registry` for Save.
  LoadedSettings Load() {
    auto platform = MakePlatform();
    return LoadSettings(*platform, DesignedPlacement(), registry);
  }
  void Save(const SettingsSnapshot& window) { SaveSettings(registry, window); }

  // Filled by a Load that succeeds, and needed by Save. It is empty after a start that threw or a
  // save that failed, which the tests check.
  std::unique_ptr<TRegistry> registry;

 private:
  fs::path root_;
  std::optional<std::string> oldConfigHome_;
};

// "hex:00,00,...": a REG_BINARY value of `count` zero bytes.
std::string HexOfZeros(std::size_t count) {
  std::string text = "hex:";
  // The comma goes before every byte but the first: a count of 3 gives "hex:00,00,00".
  for (std::size_t i = 0; i < count; ++i) text += i ? ",00" : "00";
  return text;
}

// A window whose values differ from the defaults and from each other, Width1 140 and Width2 141
// for instance, so two values swapped on the way would show.
SettingsSnapshot SomeWindow() {
  SettingsSnapshot s;
  s.Placement = WindowPlacement{44, 0, SW_SHOWNORMAL, -1, -1, -1, -1, 15, 25, 750, 525};
  s.Height1 = 220;
  s.Width1 = 140;
  s.Width2 = 141;
  s.FontSize = 10;
  s.FontName = "VL Gothic";
  s.Path1 = "D:\\WORK\\";
  s.Path2 = "C:\\";
  return s;
}

TEST_F(SettingsFile, FirstRunUsesTheDefaultsAndTheFirstCloseWritesTheFile) {
  const LoadedSettings loaded = Load();
  EXPECT_EQ(loaded.Path1, "C:\\");
  EXPECT_EQ(loaded.Path2, "C:\\");
  // An empty optional means that nothing was stored, which leaves the choice to the caller; the
  // two paths always come back filled.
  EXPECT_FALSE(loaded.FontSize);
  EXPECT_FALSE(loaded.FontName);
  EXPECT_FALSE(loaded.Placement);
  EXPECT_FALSE(loaded.Height1 || loaded.Width1 || loaded.Width2);

  SettingsSnapshot window;
  window.Placement = DesignedPlacement();
  window.Height1 = 200;
  window.Width1 = 137;
  window.Width2 = 137;
  window.FontSize = 9;
  window.FontName = "ＭＳ Ｐゴシック";
  window.Path1 = loaded.Path1;
  window.Path2 = loaded.Path2;
  Save(window);

  const std::string text = ReadFile();
  EXPECT_THAT(text, HasSubstr("[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]"));
  // Numbers are written as eight hexadecimal digits: 200 is c8 and 137 is 89.
  EXPECT_THAT(text, HasSubstr("\"Height1\"=dword:000000c8"));
  EXPECT_THAT(text, HasSubstr("\"Width1\"=dword:00000089"));
  // The font size is stored as a double in eight little-endian bytes: 9.0 is 0x4022000000000000,
  // so 22 and 40 come last.
  EXPECT_THAT(text, HasSubstr("\"FontSize\"=hex:00,00,00,00,00,00,22,40"));
  EXPECT_THAT(text, HasSubstr("\"FontName\"=\"ＭＳ Ｐゴシック\""));
  EXPECT_THAT(text, HasSubstr("\"Path1\"=\"C:\\\\\""));
  // The whole map is compared, so a ninth value written on a first close would fail here.
  EXPECT_EQ(StoredValues(), (RegValueMap{
                                {"WndPlace", Binary(EncodePlacement(DesignedPlacement()))},
                                {"Height1", Dword(200)},
                                {"Width1", Dword(137)},
                                {"Width2", Dword(137)},
                                {"FontSize", Binary(kDouble9)},
                                {"FontName", Sz("ＭＳ Ｐゴシック")},
                                {"Path1", Sz("C:\\")},
                                {"Path2", Sz("C:\\")},
                            }));
}

TEST_F(SettingsFile, StoredValuesAreSanitisedAndApplied) {
  // The bytes are little-endian. The font size is 10.9 and comes out as 10, cut and not rounded.
  // The placement begins with 0x12345678 as its length, which is replaced by 44; 00,83,ff,ff is
  // -32000 and fc,ff,ff,ff is -4. Height1 is 0xfa, or 250, and Width2 is 0xfffffff6, or -10.
  // Width1 is left out on purpose of the check for a missing value.
  WriteFile(
      "\"Path1\"=\"A:\\\\DATA\\\\\"\r\n"
      "\"Path2\"=\"d:\\\\work\\\\\"\r\n"
      "\"FontSize\"=hex:cd,cc,cc,cc,cc,cc,25,40\r\n"
      "\"FontName\"=\"\"\r\n"
      "\"WndPlace\"=hex:78,56,34,12,02,00,00,00,03,00,00,00,00,83,ff,ff,00,83,ff,ff,\\\r\n"
      "  fc,ff,ff,ff,fc,ff,ff,ff,0a,00,00,00,14,00,00,00,c6,02,00,00,08,02,00,00\r\n"
      "\"Height1\"=dword:000000fa\r\n"
      "\"Width2\"=dword:fffffff6\r\n");
  const std::string before = ReadFile();

  const LoadedSettings loaded = Load();

  EXPECT_EQ(loaded.Path1, "C:\\");
  // A lower-case drive letter is accepted and kept as it was stored.
  EXPECT_EQ(loaded.Path2, "d:\\work\\");
  EXPECT_EQ(loaded.FontSize, 10);
  // An empty font name counts as none.
  EXPECT_FALSE(loaded.FontName);
  EXPECT_EQ(loaded.Placement,
            (WindowPlacement{44, 2, 3, -32000, -32000, -4, -4, 10, 20, 710, 520}));
  EXPECT_EQ(loaded.Height1, 250);
  EXPECT_FALSE(loaded.Width1);
  EXPECT_EQ(loaded.Width2, -10);
  EXPECT_EQ(ReadFile(), before) << "reading writes nothing";
}

TEST_F(SettingsFile, FoldersOnVanishedOrRemovableDrivesGetTheSystemDrivesRoot) {
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
      {"\"Path1\"=\"A:\\\\DATA\\\\\"\r\n\"Path2\"=\"D:\\\\WORK\\\\\"\r\n",
       {"C:\\", "D:\\WORK\\"}},
      {"\"Path1\"=\"\"\r\n\"Path2\"=\"D:\\\\WORK\\\\\"\r\n", {"C:\\", "D:\\WORK\\"}},
      {"\"Path1\"=\"D:\\\\\"\r\n\"Path2\"=\"Q:\\\\OLD\\\\\"\r\n", {"D:\\", "C:\\"}},
      {"\"Path1\"=hex(2):44,3a,5c,25,58,25,5c\r\n", {"D:\\%X%\\", "C:\\"}},
  };
  for (const auto& [lines, expected] : cases) {
    SCOPED_TRACE(lines);
    WriteFile(lines);
    const LoadedSettings loaded = Load();
    EXPECT_EQ(loaded.Path1, expected.first);
    EXPECT_EQ(loaded.Path2, expected.second);
  }
}

TEST_F(SettingsFile, AValueOfTheWrongTypeOrSizeStopsTheStartAndLeavesTheFileAsItWas) {
  // Height1 has the right four bytes but the wrong type; WndPlace has the right type but 48 bytes
  // instead of 44; FontSize has four bytes instead of eight; Path1 is a number.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Height1", "\"Height1\"=hex:c8,00,00,00\r\n"},
      {"WndPlace", "\"WndPlace\"=" + HexOfZeros(48) + "\r\n"},
      {"FontSize", "\"FontSize\"=hex:00,00,10,41\r\n"},
      {"Path1", "\"Path1\"=dword:00000005\r\n"},
  };
  for (const auto& [name, line] : cases) {
    SCOPED_TRACE(name);
    // Two sound values come before the bad one, so the start has to stop even though part of the
    // key is usable.
    WriteFile("\"Path2\"=\"D:\\\\WORK\\\\\"\r\n\"Width1\"=dword:00000064\r\n" + line);
    const std::string before = ReadFile();
    const std::set<std::string> namesBefore = FolderNames();

    try {
      Load();
      // Records the failure without throwing, so the catch below does not see it. An exception of
      // another type passes the catch and fails the test.
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
      EXPECT_STREQ(e.what(), ("Invalid data type for '" + name + "'").c_str());
    }

    EXPECT_FALSE(registry);
    EXPECT_EQ(ReadFile(), before);
    // Unlike a file that cannot be parsed, this one is not moved aside under another name.
    EXPECT_EQ(FolderNames(), namesBefore);
  }
}

TEST_F(SettingsFile, CloseStoresShowCommandsAndEmptyPanes) {
  // The first of each pair is what the window reports at close, the second what the file must
  // hold. Only SW_MINIMIZE is changed, to SW_SHOW; the other two are stored as they are.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases = {
      {SW_MINIMIZE, SW_SHOW}, {SW_SHOWMINIMIZED, SW_SHOWMINIMIZED},
      {SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED}};
  for (const auto& [shown, stored] : cases) {
    SCOPED_TRACE(shown);
    Load();
    SettingsSnapshot window = SomeWindow();
    window.Placement.showCmd = shown;
    window.Path2 = "";
    Save(window);

    const RegValueMap values = StoredValues();
    ASSERT_EQ(values.count("WndPlace"), 1u);
    // The record is compared as eleven unsigned 32-bit numbers, in which the four -1 of SomeWindow
    // appear as 0xFFFFFFFF.
    EXPECT_EQ(values.at("WndPlace"),
              Binary(Record({44, 0, stored, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 15,
                             25, 750, 525})));
    EXPECT_THAT(ReadFile(), HasSubstr("\"Path2\"=\"\""));
    // The empty path is stored as it is; the next start turns it into the root of C:.
    EXPECT_EQ(Load().Path2, "C:\\");
    // The Load just above opened the key again; it is closed here before the next case starts.
    registry.reset();
  }
}

TEST_F(SettingsFile, WhatACloseWritesTheNextStartApplies) {
  Load();
  SettingsSnapshot window = SomeWindow();
  // Negative numbers in the corners must come back with their sign, although the file holds them
  // as plain bytes.
  window.Placement = WindowPlacement{44, 2, SW_SHOWMINIMIZED, -32000, -32000, -8, -8, -1920, 30,
                                     -100, 1000};
  // Quotes and a backslash need escaping in the file, so this name fails if writing and parsing do
  // not match.
  window.FontName = "Noto Sans \"CJK\" \\ JP";
  window.Path1 = "D:\\\xE4\xBD\x9C\xE6\xA5\xAD\\\xFF\xFE\\";  // not all of it UTF-8
  Save(window);

  // A second start on a new platform, so what is compared below has been through the file.
  const LoadedSettings loaded = Load();

  EXPECT_EQ(loaded.Placement, window.Placement);
  EXPECT_EQ(loaded.Height1, window.Height1);
  EXPECT_EQ(loaded.Width1, window.Width1);
  EXPECT_EQ(loaded.Width2, window.Width2);
  EXPECT_EQ(loaded.FontSize, window.FontSize);
  EXPECT_EQ(loaded.FontName, window.FontName);
  EXPECT_EQ(loaded.Path1, window.Path1);
  EXPECT_EQ(loaded.Path2, window.Path2);
}

TEST_F(SettingsFile, OtherValuesOfTheKeyAreKept) {
  // Height1 is there beforehand as 1, to tell a value that is replaced from one that is merely
  // kept.
  WriteFile("\"Comment\"=\"kept\"\r\n\"Height1\"=dword:00000001\r\n");
  Load();
  Save(SomeWindow());
  const RegValueMap values = StoredValues();
  EXPECT_EQ(values.at("Comment"), Sz("kept"));
  EXPECT_EQ(values.at("Height1"), Dword(220));
  // The eight settings and "Comment".
  EXPECT_EQ(values.size(), 9u);
}

// Files may grow no further than `limit` bytes while it lives, as on a full disk.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so keep the object's life short.
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that the store can report.
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = old_;
    // The soft limit alone is lowered. A process without privileges may raise it again up to the
    // hard limit, which the destructor relies on.
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = nullptr;
};

TEST_F(SettingsFile, WhenTheDiskIsFullTheOldFileStaysWholeAndTheMessageSaysWhere) {
  WriteFile("\"Path1\"=\"D:\\\\OLD\\\\\"\r\n\"Height1\"=dword:00000063\r\n");
  const std::string before = ReadFile();
  const std::set<std::string> namesBefore = FolderNames();
  Load();

  // Kept outside the block so that the checks run after the limit is lifted; test output sent to a
  // file would fall under it as well.
  std::optional<std::string> message;
  {
    // Sixteen bytes are fewer than the header line takes, so no complete settings file can be
    // written.
    FileSizeLimit full(16);
    try {
      Save(SomeWindow());
    } catch (const ESettingsSaveError& e) {
      message = SaveFailureMessage(e);
    }
  }

  ASSERT_TRUE(message) << "the save did not fail";
  EXPECT_THAT(*message, HasSubstr(File().string()));
  EXPECT_THAT(*message, HasSubstr("Path1"));
  EXPECT_FALSE(registry);
  EXPECT_EQ(ReadFile(), before);
  EXPECT_EQ(FolderNames(), namesBefore) << "no temporary file is left";
}

TEST_F(SettingsFile, WhenTheFolderCannotBeMadeTheSaveFailsWithTheLocation) {
  fs::create_directories(Folder().parent_path());
  // A plain file holds the folder's name, so the folder cannot be created, whatever the user's
  // rights. The start before the save still has to succeed.
  std::ofstream(Folder()) << "a file where the folder belongs";
  Load();
  try {
    Save(SomeWindow());
    ADD_FAILURE() << "no exception";
  } catch (const ESettingsSaveError& e) {
    EXPECT_EQ(e.Location(), File().string());
    EXPECT_THAT(SaveFailureMessage(e), HasSubstr(File().string()));
  }
  EXPECT_FALSE(registry);
}

TEST_F(SettingsFile, WhenTheFolderIsNotWritableTheOldFileStaysWhole) {
  WriteFile("\"Width1\"=dword:00000063\r\n");
  const std::string before = ReadFile();
  // Files in the folder can still be read, so the start works, but none can be created or renamed
  // there, which is what the save runs into.
  fs::permissions(Folder(), fs::perms::owner_read | fs::perms::owner_exec);
  // Permissions do not stop root: the start and the close run as an ordinary user.
  posixtest::GiveToUnprivilegedUser(Root());
  // The outcome comes back as text and is checked by the caller: an empty string means that the
  // save failed as it should, named the right file and closed the key.
  const std::string failure = posixtest::RunUnprivileged([&]() -> std::string {
    Load();
    try {
      Save(SomeWindow());
      return "saved into a folder that is not writable";
    } catch (const ESettingsSaveError& e) {
      if (e.Location() != File().string()) return "the error names " + e.Location();
    }
    if (registry) return "the key stayed open";
    return {};
  });
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ReadFile(), before);
  EXPECT_EQ(FolderNames(), (std::set<std::string>{"Tandrel.reg"}));
}

TEST_F(SettingsFile, TheStartSaysWhatBecameOfASettingsFileItCouldNotUse) {
  // Readable settings: nothing to say.
  WriteFile("\"Width1\"=dword:00000063\r\n");
  EXPECT_EQ(Load().Notice, "");

  // Not settings: kept aside, and the message names the file it was kept as.
  fs::create_directories(Folder());
  // Overwrites the readable file from above with bytes that do not parse.
  std::ofstream(File(), std::ios::binary) << "PK\x03\x04 not a registry export";
  LoadedSettings loaded = Load();
  std::set<std::string> names = FolderNames();
  // A single name means that the file was renamed and not copied: the original name is free again.
  ASSERT_EQ(names.size(), 1u);
  const std::string aside = (Folder() / *names.begin()).string();
  // A search that may match only at position 0 is a test for the prefix; what follows ".bad-" is
  // left open.
  EXPECT_EQ(aside.rfind(File().string() + ".bad-", 0), 0u) << aside;
  EXPECT_THAT(loaded.Notice, HasSubstr("既定の設定で起動しました"));
  EXPECT_THAT(loaded.Notice, HasSubstr(aside));
  EXPECT_EQ(loaded.Path1, "C:\\");
  fs::remove(aside);

  // Not a file: left alone, and the message says so, naming it.
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  // A plain open for reading would wait here until someone writes to the pipe, so the return of
  // Load also shows that the store did not wait.
  loaded = Load();
  EXPECT_THAT(loaded.Notice, HasSubstr("終了時にも書き換えません"));
  EXPECT_THAT(loaded.Notice, HasSubstr(File().string()));
  EXPECT_THAT(loaded.Notice, HasSubstr("名前付きパイプ"));
  // Neither renamed like the unreadable file nor replaced by a regular one.
  EXPECT_TRUE(fs::is_fifo(File()));
}

}  // namespace
}  // namespace tandrel
