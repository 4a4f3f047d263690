// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key in a .reg text file: format, round trips, broken and unwritable files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "PosixTestSupport.h"
#include "platform/regfile/RegFileStore.h"

namespace tandrel {
namespace {

using namespace posixtest;  // the host-file helpers

// Covers the text format and the store built on it, from single values up to the path that the
// platform chooses for a key. The helpers build raw value bytes; the format tests call
// ParseRegFile() on strings, and the others write or reopen a file through the fixture. A value
// travels from Set() into memory, reaches the file at Close(), and is read again by a new store,
// so a round trip needs the first store closed before the second opens. The typed tests put a
// TRegistry on top, which turns the bytes into strings, integers and floats or throws.
const std::string kKey = "Software\\Quorrin\\Tandrel";

// Takes the low byte first, whatever the byte order of the host: 300 is 0x12C and gives 2C 01 00
// 00.
std::string Dword(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Takes int so that values above 0x7F, such as 0xAB, can stand in braces without a cast; a braced
// char would reject them as narrowing where char is signed.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

// "00,00,..." with `count` bytes.
std::string ZeroBytesText(int count) {
  std::string text;
  // The comma goes before a byte and not after it, so the list has none at its end: a count of 3
  // gives "00,00,00".
  for (int i = 0; i < count; ++i) text += i ? ",00" : "00";
  return text;
}

// Besides one value for the common types, this holds those that tempt a writer to lose something:
// text that is not UTF-8 or contains a zero or a line end, a REG_DWORD of three bytes, a type
// number without a name, and names that need escaping. The empty name is the key's default value,
// which must stay apart from a value really called "@".
RegValueMap EveryKindOfValue() {
  std::string placement;
  for (int i = 0; i < 44; ++i) placement += static_cast<char>(i * 7);
  const double size = 10.5;
  std::string sizeBytes(8, '\0');
  // Copies the double as the host stores it. On a little-endian machine 10.5 ends in 25 40, which
  // is the text EveryTypeRoundTripsThroughTheFile looks for.
  std::memcpy(sizeBytes.data(), &size, 8);
  return {
      {"Path1", {REG_SZ, "C:\\Work\\"}},
      {"Quote", {REG_SZ, "say \"hi\" \\\\server"}},
      {"Empty", {REG_SZ, ""}},
      {"FontName", {REG_SZ, "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"}},
      {"NotUtf8", {REG_SZ, "\x83\x65\x83\x58\x83\x67\xFF"}},
      {"WithZero", {REG_SZ, std::string("a\0b", 3)}},
      {"WithLineEnd", {REG_SZ, "a\r\nb"}},
      {"TrailingBlank", {REG_SZ, "  x  "}},
      {"Expand", {REG_EXPAND_SZ, "%HOME%\\x"}},
      {"Height1", {REG_DWORD, Dword(12)}},
      {"Negative", {REG_DWORD, Dword(0xFFFFFFFF)}},
      {"ShortDword", {REG_DWORD, "\x01\x02\x03"}},
      {"WndPlace", {REG_BINARY, placement}},
      {"EmptyBinary", {REG_BINARY, ""}},
      {"FontSize", {REG_BINARY, sizeBytes}},
      {"Multi", {REG_MULTI_SZ, std::string("a\0b\0\0", 5)}},
      {"Qword", {REG_QWORD, Bytes({1, 2, 3, 4, 5, 6, 7, 8})}},
      {"None", {REG_NONE, ""}},
      {"BigEndian", {REG_DWORD_BIG_ENDIAN, Bytes({0, 0, 0, 1})}},
      {"OddType", {0x12345, "z"}},
      {"", {REG_SZ, "the default value"}},
      {"a\"b\\c", {REG_SZ, "odd name"}},
      {"n\xFF", {REG_DWORD, Dword(7)}},
      {"@", {REG_SZ, "at"}},
  };
}

// The Quorrin folder is not made in advance, so a test that starts with Open() also checks that a
// save creates it.
class RegFileStoreTest : public ::testing::Test {
 protected:
  std::string File() const { return dir_ / "Quorrin/Tandrel.reg"; }
  std::unique_ptr<RegFileStore> Open() { return std::make_unique<RegFileStore>(File(), kKey); }
  void WriteFile(const std::string& text) {
    // The folder is made only if it is missing, so a test may call this several times. A failed
    // assertion leaves this helper but not the test that called it.
    ASSERT_TRUE(Exists(dir_ / "Quorrin") || ::mkdir((dir_ / "Quorrin").c_str(), 0700) == 0);
    WriteBytes(File(), text);
  }

  TempFolder dir_;
};

TEST_F(RegFileStoreTest, EveryTypeRoundTripsThroughTheFile) {
  const RegValueMap values = EveryKindOfValue();
  {
    auto store = Open();
    for (const auto& [name, value] : values) store->Set(name, value);
    store->Close();
  }
  auto store = Open();
  for (const auto& [name, value] : values) {
    const auto read = store->Get(name);
    // Stops the test if the value is missing, because the next lines would read an empty optional.
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(read->Type, value.Type) << name;
    EXPECT_EQ(read->Data, value.Data) << name;
  }
  EXPECT_FALSE(store->Get("Absent"));
  // An empty path shows that the store could parse what the first one wrote and did not start
  // anew.
  EXPECT_EQ(store->KeptAsidePath(), "");

  // The file reads as an export, each value in the form its type and bytes allow.
  const std::string text = ReadBytes(File()).value();
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\", 0), 0u)
      << text;
  // The leading line end ties a match to the start of a line. Plain forms are used only where they
  // lose nothing: a REG_DWORD of three bytes becomes hex(4), text that is not UTF-8 becomes
  // hex(1), and a type without a form of its own gives its number in hexadecimal, as in
  // hex(12345).
  for (const char* line : {
           "\n[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]\n",
           "\n\"Path1\"=\"C:\\\\Work\\\\\"\n",
           "\n\"Quote\"=\"say \\\"hi\\\" \\\\\\\\server\"\n",
           "\n\"Height1\"=dword:0000000c\n",
           "\n\"Negative\"=dword:ffffffff\n",
           "\n\"ShortDword\"=hex(4):01,02,03\n",
           "\n\"NotUtf8\"=hex(1):83,65,83,58,83,67,ff\n",
           "\n\"Expand\"=hex(2):25,48,4f,4d,45,25,5c,78\n",
           "\n\"FontSize\"=hex:00,00,00,00,00,00,25,40\n",
           "\n\"EmptyBinary\"=hex:\n",
           "\n\"Qword\"=hex(b):01,02,03,04,05,06,07,08\n",
           "\n\"OddType\"=hex(12345):7a\n",
           "\n@=\"the default value\"\n",
           "\n\"a\\\"b\\\\c\"=\"odd name\"\n",
           "\n\"@\"=\"at\"\n",
           "\n\"WndPlace\"=hex:00,07,0e,15,1c,23,2a,31,38,3f,46,4d,54,5b,62,69,70,77,7e,85,8c,\\\n"
           "  93,9a,a1,a8,af,b6,bd,c4,cb,d2,d9,e0,e7,ee,f5,fc,03,0a,11,18,1f,26,2d\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << text;
  }
  for (const auto& line : {std::string("\n\"FontName\"=\"") + values.at("FontName").Data + "\"\n"})
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

// The reader accepts more than the writer produces, since people and other tools edit such files:
// mixed line ends, remarks, blanks around the equals sign, another letter case in the key or in
// DWORD, and short numbers.
TEST_F(RegFileStoreTest, ReadsTheTextOfAnExport) {
  const std::string text =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; written by hand\r\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\quorrin\\Tandrel]\r\n"
      "\"Path1\"=\"D:\\\\Data\\\\\"\r\n"
      "  \"Width1\" = DWORD:0000012C  \r\n"
      "\"Multi\"=hex(7):61,00,62,00,\\\r\n"
      "  00,00\r\n"
      "\"Wrapped\"=hex:01,02,\\\n"
      "    03,\\\n"
      "    04\n"
      "\"Upper\"=hex:AB,Cd\n"
      "\"Gone\"=dword:1\n"
      "\"Gone\"=-\n"
      "\"Twice\"=\"first\"\n"
      "\"Twice\"=\"second\"\n"
      "\"Short\"=dword:2a\n"
      "\"Lone\\x\"=\"a\\q\"\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]\n"
      "\"Again\"=hex(0):\n";
  RegValueMap values;
  std::string error;
  ASSERT_TRUE(ParseRegFile(text, kKey, values, error)) << error;
  // Width1 is 0x12C, so 300, and Short is 0x2a, so 42. Gone is missing because "=-" deletes what
  // an earlier line set, and Twice keeps its last text. A backslash before anything but a quote or
  // a backslash stays, as in "a\q". The second section for the same key adds to the first one.
  const RegValueMap expected = {
      {"Path1", {REG_SZ, "D:\\Data\\"}},
      {"Width1", {REG_DWORD, Dword(300)}},
      {"Multi", {REG_MULTI_SZ, std::string("a\0b\0\0\0", 6)}},
      {"Wrapped", {REG_BINARY, Bytes({1, 2, 3, 4})}},
      {"Upper", {REG_BINARY, Bytes({0xAB, 0xCD})}},
      {"Twice", {REG_SZ, "second"}},
      {"Short", {REG_DWORD, Dword(42)}},
      {"Lone\\x", {REG_SZ, "a\\q"}},
      {"Again", {REG_NONE, ""}},
  };
  EXPECT_EQ(values, expected);

  RegValueMap empty;
  // Text without a header is accepted if it is empty or blank; it is a key without values and not
  // a broken file.
  EXPECT_TRUE(ParseRegFile("", kKey, empty, error));
  EXPECT_TRUE(ParseRegFile("\n\r\n  \n", kKey, empty, error));
  EXPECT_TRUE(empty.empty());
}

// A single fault refuses the whole text. A partly read file would be saved again without the lines
// that were not understood, and the user would lose them.
TEST_F(RegFileStoreTest, TextThatIsNotAnExportOfTheKeyIsRefused) {
  const std::string head = "Windows Registry Editor Version 5.00\n\n";
  const std::string section = "[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]\n";
  // The first entries break the header or encoding, the next ones the section, and the long middle
  // part the value: nine digits for a dword, a hex byte with three digits, an empty byte between
  // commas, or a continuation with no line after it. The UTF-16 entries give their length because
  // their bytes contain zeros.
  const std::string cases[] = {
      "garbage",
      "REGEDIT4\n\n" + section + "\"A\"=\"\x80\"\n",  // a byte that is no CP932 character
      "REGEDIT4\n\n" + section + "\"A\"=\"\x82\"\n",  // a character cut short
      "\xEF\xBB\xBFREGEDIT4\n\n" + section,          // REGEDIT4 files have no UTF-8 mark
      head + "\"A\"=\"outside any section\"\n",
      head + "[HKEY_CURRENT_USER\\Software\\Other]\n\"A\"=dword:1\n",
      head + "[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel\\Sub]\n",
      head + "[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel\n",
      head + section + "\"A\"=dword:123456789\n",
      head + section + "\"A\"=dword:\n",
      head + section + "\"A\"=dword:xyz\n",
      head + section + "\"A\"=hex:zz\n",
      head + section + "\"A\"=hex:123\n",
      head + section + "\"A\"=hex:01,,02\n",
      head + section + "\"A\"=hex(1g):01\n",
      head + section + "\"A\"=hex(123456789):01\n",
      head + section + "\"A\"=hex01\n",
      head + section + "\"A\"=\"unterminated\n",
      head + section + "\"A\"=\"text\" trailing\n",
      head + section + "\"A=\"x\"\n",
      head + section + "\"A\"\n",
      head + section + "A=\"x\"\n",
      head + section + "\"A\"=string:x\n",
      head + section + "\"A\"=hex:01,\\\n",
      std::string("\xFF\xFEW\0i\0n\0", 8),  // the UTF-16 form of another export
      std::string("\xFF\xFEW\0i", 5),        // UTF-16 cut inside a character
      std::string("\xFF\xFEW\0\x00\xD8i\0", 8),  // a lone surrogate
      std::string("\xFF\xFEW\0\x00\xDC", 6),      // a lone low surrogate
  };
  for (const auto& text : cases) {
    RegValueMap values;
    std::string error;
    EXPECT_FALSE(ParseRegFile(text, kKey, values, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    // The caller gets an empty map and an error text, and can start from defaults without clearing
    // anything.
    EXPECT_TRUE(values.empty()) << text;
  }
}

// A value of the wrong type or size must not be converted or cut in silence. The string "300" is
// no integer, two bytes are no REG_DWORD, four bytes are no double, and 45 bytes do not fit a
// buffer of 44.
TEST_F(RegFileStoreTest, WrongTypesAreErrorsThatNameTheValue) {
  WriteFile(
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]\n"
      "\"Path1\"=dword:00000001\n"
      "\"Path2\"=hex(2):43,3a,5c\n"
      "\"FontName\"=\"\"\n"
      "\"FontSize\"=hex:00,00,00,00\n"
      "\"Height1\"=\"300\"\n"
      "\"Width1\"=hex(4):2c,01\n"
      "\"Width2\"=dword:0000012c\n"
      "\"WndPlace\"=hex:" + ZeroBytesText(45) + "\n");  // one byte more than the buffer
  TRegistry registry(Open());
  struct Case {
    const char* name;
    std::function<void()> read;
  } cases[] = {
      {"Path1", [&] { registry.ReadString("Path1"); }},
      {"FontSize", [&] { registry.ReadFloat("FontSize"); }},
      {"Height1", [&] { registry.ReadInteger("Height1"); }},
      {"Width1", [&] { registry.ReadInteger("Width1"); }},
      {"WndPlace",
       [&] {
         char buffer[44];
         registry.ReadBinaryData("WndPlace", buffer, sizeof buffer);
       }},
  };
  for (const auto& c : cases) {
    try {
      c.read();
      // Reached only if the read did not throw, which would mean that a wrong value was passed on.
      ADD_FAILURE() << c.name << " was read";
    } catch (const ERegistryException& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
  // An expandable string counts as a string. A missing one reads as empty, just like FontName, so
  // ValueExists() is needed to tell the two apart.
  EXPECT_EQ(registry.ReadString("Path2"), "C:\\");
  EXPECT_EQ(registry.ReadString("FontName"), "");
  EXPECT_EQ(registry.ReadString("Missing"), "");
  EXPECT_EQ(registry.ReadInteger("Width2"), 300);
  // The failed read above did not remove the value.
  EXPECT_TRUE(registry.ValueExists("WndPlace"));
  EXPECT_FALSE(registry.ValueExists("Missing"));
}

// Goes through the typed calls on both sides, so that a mistake in turning a number into bytes
// cannot hide behind a store that keeps bytes correctly.
TEST_F(RegFileStoreTest, TypedValuesSurviveClosingAndOpening) {
  {
    TRegistry registry(Open());
    // Only the first five elements are given and the rest are zero; the checks below look at the
    // two that are not.
    const unsigned char placement[44] = {44, 0, 0, 0, 1};
    registry.WriteBinaryData("WndPlace", placement, sizeof placement);
    registry.WriteInteger("Height1", -12);
    registry.WriteFloat("FontSize", 10.75);
    registry.WriteString("Path1", "C:\\\xE6\x97\xA5\xE6\x9C\xAC\\");
    // FF cannot occur in UTF-8. A folder name on Linux may still contain it, so the path has to
    // come back byte for byte.
    registry.WriteString("Path2", "E:\\bad\xFF\\");
    registry.CloseKey();
  }
  TRegistry registry(Open());
  unsigned char placement[44] = {};
  EXPECT_EQ(registry.ReadBinaryData("WndPlace", placement, sizeof placement), 44u);
  EXPECT_EQ(placement[0], 44);
  EXPECT_EQ(placement[4], 1);
  EXPECT_EQ(registry.ReadInteger("Height1"), -12);
  // An exact comparison is right here: 10.75 has an exact binary form, and its eight bytes are
  // stored rather than decimal digits.
  EXPECT_EQ(registry.ReadFloat("FontSize"), 10.75);
  EXPECT_EQ(registry.ReadString("Path1"), "C:\\\xE6\x97\xA5\xE6\x9C\xAC\\");
  EXPECT_EQ(registry.ReadString("Path2"), "E:\\bad\xFF\\");
  EXPECT_EQ(registry.Location(), File());
}

// A file that does not parse is renamed before anything is saved, so its content stays available
// while the program starts with no values and can save as usual.
TEST_F(RegFileStoreTest, BrokenFileIsKeptAsideAndTheStoreStartsEmpty) {
  const std::string broken = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\X]\n";
  std::vector<std::string> asides;
  for (int round = 0; round < 2; ++round) {  // twice in the same second: two different names
    // The digit makes the two broken files differ, so the checks after the loop can tell whether
    // the second rename overwrote the first kept file.
    WriteFile(broken + std::to_string(round));
    auto store = Open();
    EXPECT_FALSE(store->Get("Path1"));
    ASSERT_NE(store->KeptAsidePath(), "");
    EXPECT_EQ(store->KeptAsidePath().rfind(File() + ".bad-", 0), 0u) << store->KeptAsidePath();
    EXPECT_EQ(ReadBytes(store->KeptAsidePath()), broken + std::to_string(round));
    asides.push_back(store->KeptAsidePath());
    store->Set("Path1", {REG_SZ, "C:\\"});
    // Writes a good file at the settings path; the next round puts broken text over it, and the
    // last one is read at the end.
    store->Close();
  }
  EXPECT_NE(asides[0], asides[1]);
  EXPECT_EQ(ReadBytes(asides[0]), broken + "0");
  EXPECT_EQ(ReadBytes(asides[1]), broken + "1");
  auto store = Open();
  EXPECT_EQ(store->Get("Path1"), (RegValue{REG_SZ, "C:\\"}));
}

// Not being able to read is different from reading something broken: the file may hold good
// settings, so it is neither moved aside nor replaced, and the save fails instead.
TEST_F(RegFileStoreTest, FileThatCannotBeReadIsNeverOverwritten) {
  // A folder where the file should be: it exists, but cannot be read as a file, even by root.
  ASSERT_EQ(::mkdir((dir_ / "Quorrin").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(File().c_str(), 0700), 0);
  {
    auto store = Open();
    EXPECT_FALSE(store->Get("Path1"));
    store->Set("Path1", {REG_SZ, "C:\\"});
    // The value was accepted in memory, so this is the moment the caller learns that it cannot be
    // kept.
    EXPECT_THROW(store->Close(), ERegistryException);
  }
  struct stat st;
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  // A file its user may not read: the store neither reads nor replaces it. Permissions do not
  // stop root, so this part runs as an ordinary user.
  ::rmdir(File().c_str());
  const std::string old = "Windows Registry Editor Version 5.00\n";
  WriteBytes(File(), old, 0000);
  // The other user needs to own the folder too. Being able to write there, it could replace the
  // file by a rename despite mode 0000, so only the store's own refusal protects the file.
  posixtest::GiveToUnprivilegedUser(dir_.Path());
  // The result comes back as text: empty means that it went well, anything else says what went
  // wrong and is shown by the check below.
  const std::string failure = posixtest::RunUnprivileged([&]() -> std::string {
    RegFileStore store(File(), kKey);
    if (store.OpenNotice().What != RegistryOpenNotice::Kind::LeftAlone)
      return "the store did not say that it leaves the file alone";
    try {
      store.Close();
      return "saved over a file that could not be read";
    } catch (const ERegistryException& e) {
      if (std::string(e.what()).find(File()) == std::string::npos)
        return std::string("the message does not name the file: ") + e.what();
    }
    return {};
  });
  EXPECT_EQ(failure, "");
  ::chmod(File().c_str(), 0600);
  // The mode had to be changed first, or an ordinary user could not read the file to compare it.
  EXPECT_EQ(ReadBytes(File()), old);
}

// The new content is written beside the old file and takes its place only when complete, so
// running out of room midway must cost neither the old values nor leave a partial file.
TEST_F(RegFileStoreTest, FailedSaveRaisesAndKeepsTheOldFile) {
  const std::string old =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]\n"
      "\"Path1\"=\"C:\\\\\"\n";
  WriteFile(old);
  {
    auto store = Open();
    // In hexadecimal a byte takes two digits and a comma, so 100000 bytes become about 300000
    // characters, far beyond the limit of 4096 set next.
    store->Set("Big", {REG_BINARY, std::string(100000, 'x')});
    // Set after opening, so that only the save meets it, and lifted at the end of the block before
    // the files are checked.
    posixtest::ScopedFileSizeLimit limit(4096);
    try {
      store->Close();
      ADD_FAILURE() << "the save did not fail";
    } catch (const ERegistryException& e) {
      EXPECT_NE(std::string(e.what()).find(File()), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(ReadBytes(File()), old);
  EXPECT_EQ(FolderNames(dir_ / "Quorrin"), std::vector<std::string>{"Tandrel.reg"});

  // A folder that cannot be made: a file stands where it should be.
  WriteBytes(dir_ / "blocker", "");
  // Opening does not throw, although a regular file blocks the path; the failure is reported by
  // Close(), when the folder has to be made.
  RegFileStore store(dir_ / "blocker/Quorrin/Tandrel.reg", kKey);
  EXPECT_THROW(store.Close(), ERegistryException);
}

// XDG_CONFIG_HOME decides if it holds an absolute path; otherwise the folder is .config below
// HOME. The environment is changed only within each block, so one case does not leak into the
// next.
TEST_F(RegFileStoreTest, CurrentUserKeyLivesInTheUserConfigFolder) {
  TempFolder home;
  PosixPlatform platform({{'C', "/", DRIVE_FIXED}});
  {
    ScopedEnv config("XDG_CONFIG_HOME", dir_ / "config");
    auto store = platform.OpenCurrentUserKey(kKey);
    EXPECT_EQ(store->Location(), dir_ / "config/Quorrin/Tandrel.reg");
    store->Set("Width1", {REG_DWORD, Dword(5)});
    store->Close();
    struct stat st;
    ASSERT_EQ(::stat((dir_ / "config/Quorrin").c_str(), &st), 0);
    // The save made this folder, and only its owner may enter it, as settings reveal the paths a
    // user works in.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(platform.OpenCurrentUserKey(kKey)->Get("Width1"), (RegValue{REG_DWORD, Dword(5)}));
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv homeVar("HOME", home.Path());
    EXPECT_EQ(platform.OpenCurrentUserKey(kKey)->Location(), home / ".config/Quorrin/Tandrel.reg");
  }
  {
    // The base directory standard asks for absolute paths, as a relative one would make the file
    // depend on the folder the program was started in.
    ScopedEnv config("XDG_CONFIG_HOME", std::string("relative/config"));  // ignored
    ScopedEnv homeVar("HOME", home.Path());
    EXPECT_EQ(platform.OpenCurrentUserKey(kKey)->Location(), home / ".config/Quorrin/Tandrel.reg");
  }
  // A leading "Software" is dropped in any letter case, but stays when it is the whole key, since
  // a file needs a name. Parts that are "." or ".." are left out, so they cannot lead out of the
  // folder, and a slash becomes "_" because it would split a name on Linux. The last part names
  // the file.
  struct Case {
    const char* key;
    const char* file;
  } cases[] = {
      {"Software\\Quorrin\\Tandrel", "/c/Quorrin/Tandrel.reg"},
      {"software\\A", "/c/A.reg"},
      {"Software\\..\\..\\A\\.\\B", "/c/A/B.reg"},
      {"Software\\a/b", "/c/a_b.reg"},
      {"Other\\Key", "/c/Other/Key.reg"},
      {"Software", "/c/Software.reg"},
  };
  for (const auto& c : cases) EXPECT_EQ(RegFilePathForKey("/c", c.key), c.file) << c.key;
}

}  // namespace
}  // namespace tandrel
