// SPDX-License-Identifier: GPL-3.0-or-later
// The forms a settings file comes in (UTF-8 with or without a byte order mark, UTF-16LE as the
// registry editor of Windows exports a key, REGEDIT4 in CP932; LF or CRLF), read to the same
// values and written back in a form the registry editor imports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/regfile/RegFileStore.h"
#include "platform/Utf8.h"
#include "tests/platform/HostFiles.h"

namespace tandrel {
namespace {

using posixtest::FolderNames;
using posixtest::ReadBytes;
using posixtest::TempFolder;
using posixtest::WriteBytes;

// Feeds one set of values to the parser and the store in eight combinations of encoding, byte
// order mark and line end, and compares what comes back. Values() holds the expected map and
// Export() the text that stands for it, so the two must change together. Crlf() and Utf16() derive
// the other forms from that text. The parser tests work on strings alone; the fixture tests let a
// store open and close a real file.
const std::string kKey = "Software\\Quorrin\\Tandrel";

// "ＭＳ Ｐゴシック" and a folder whose name holds 表, whose second CP932 byte is a backslash.
const std::string kFontUtf8 = "ＭＳ Ｐゴシック";
const std::string kFontCp932 = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";
const std::string kPathUtf8 = "C:\\\\表\\\\";
// The 5C after 95 is half of one character, so it stays single while the real backslashes are
// doubled. Undoing escapes before decoding CP932 would take it for the start of an escape.
const std::string kPathCp932 = "C:\\\\\x95\x5C\\\\";

std::string Placement() {
  std::string bytes;
  // The product is cut to one byte, so the run wraps after i = 36 (252, fc): i = 37 gives 259,
  // stored as 03.
  for (int i = 0; i < 44; ++i) bytes += static_cast<char>(i * 7);
  return bytes;
}

// The byte strings give their length because they hold zeros, at which a plain literal would end.
// Numbers are little-endian: C8 00 00 00 is 200, and the double ending in 22 40 is 9.0.
RegValueMap Values() {
  return {
      {"FontName", {REG_SZ, kFontUtf8}},
      {"FontSize", {REG_BINARY, std::string("\0\0\0\0\0\0\x22\x40", 8)}},
      {"Height1", {REG_DWORD, std::string("\xC8\0\0\0", 4)}},
      {"Path1", {REG_SZ, "C:\\表\\"}},
      {"WndPlace", {REG_BINARY, Placement()}},
  };
}

// The export of Values() with LF line ends, exactly as this program writes it.
std::string Export(const std::string& header, const std::string& font, const std::string& path) {
  // The values stand in the order of their names, and the long one is folded after 21 bytes. The
  // font and path go in as they are, so the caller passes them already escaped and encoded.
  return header +
         "\n\n"
         "[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]\n"
         "\"FontName\"=\"" + font + "\"\n"
         "\"FontSize\"=hex:00,00,00,00,00,00,22,40\n"
         "\"Height1\"=dword:000000c8\n"
         "\"Path1\"=\"" + path + "\"\n"
         "\"WndPlace\"=hex:00,07,0e,15,1c,23,2a,31,38,3f,46,4d,54,5b,62,69,70,77,7e,85,8c,\\\n"
         "  93,9a,a1,a8,af,b6,bd,c4,cb,d2,d9,e0,e7,ee,f5,fc,03,0a,11,18,1f,26,2d\n"
         "\n";
}

// Built at start-up from the constants above, in order of definition; placed higher, it would read
// strings not constructed yet.
const std::string kUtf8 = Export("Windows Registry Editor Version 5.00", kFontUtf8, kPathUtf8);
const std::string kCp932 = Export("REGEDIT4", kFontCp932, kPathCp932);
const std::string kMark = "\xEF\xBB\xBF";

// Puts a CR before each LF. The input must have bare LF ends, or a line would end in two CRs.
std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The text with a byte order mark in UTF-16LE.
std::string Utf16(const std::string& text) {
  std::string out = "\xFF\xFE";
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const std::size_t n = utf8::SequenceLength(text, pos, &cp);
    // One 16-bit unit is written per character, low byte first (表, U+8868, becomes 68 88), so a
    // code point that needs a surrogate pair stops the test instead of being cut.
    if (n == 0 || cp > 0xFFFF) throw std::runtime_error("the test's text is not plain BMP UTF-8");
    out += static_cast<char>(cp & 0xFF);
    out += static_cast<char>(cp >> 8);
    pos += n;
  }
  return out;
}

constexpr RegFileEncoding kU8 = RegFileEncoding::Utf8;
constexpr RegFileEncoding kU16 = RegFileEncoding::Utf16Le;
constexpr RegFileEncoding kAnsi = RegFileEncoding::Cp932;

struct FormCase {
  const char* name;
  std::string bytes;
  RegFileForm form;
};

// The order counts: AFileIsWrittenBackInItsFormByteForByte picks entries by index 0 to 7, so a new
// form belongs at the end.
std::vector<FormCase> EveryForm() {
  return {
      {"UTF-8", kUtf8, {kU8, false, false}},
      {"UTF-8, CRLF", Crlf(kUtf8), {kU8, false, true}},
      {"UTF-8 with a mark", kMark + kUtf8, {kU8, true, false}},
      {"UTF-8 with a mark, CRLF", kMark + Crlf(kUtf8), {kU8, true, true}},
      {"UTF-16LE, CRLF (the registry editor's export)", Utf16(Crlf(kUtf8)), {kU16, true, true}},
      {"UTF-16LE, LF", Utf16(kUtf8), {kU16, true, false}},
      {"REGEDIT4 in CP932, CRLF", Crlf(kCp932), {kAnsi, false, true}},
      {"REGEDIT4 in CP932, LF", kCp932, {kAnsi, false, false}},
  };
}

TEST(RegFileForm, EveryFormGivesTheSameValues) {
  for (const auto& c : EveryForm()) {
    SCOPED_TRACE(c.name);
    RegValueMap values;
    std::string error;
    RegFileForm form;
    ASSERT_TRUE(ParseRegFile(c.bytes, kKey, values, error, &form)) << error;
    EXPECT_EQ(values, Values());
    EXPECT_EQ(form, c.form);
  }
}

class RegFileFormStore : public ::testing::Test {
 protected:
  std::string Folder() const { return dir_ / "Quorrin"; }
  std::string File() const { return dir_ / "Quorrin/Tandrel.reg"; }
  void SetUp() override { ASSERT_EQ(::mkdir(Folder().c_str(), 0700), 0); }

  TempFolder dir_;
};

// The four UTF-8 forms come back unchanged; the UTF-16LE and CP932 ones come back as UTF-16LE with
// a mark and CRLF.
TEST_F(RegFileFormStore, AFileIsWrittenBackInItsFormByteForByte) {
  const std::string registryEditor = Utf16(Crlf(kUtf8));
  const std::vector<std::pair<FormCase, std::string>> cases = {
      {EveryForm()[0], kUtf8},
      {EveryForm()[1], Crlf(kUtf8)},
      {EveryForm()[2], kMark + kUtf8},
      {EveryForm()[3], kMark + Crlf(kUtf8)},
      {EveryForm()[4], registryEditor},
      {EveryForm()[5], registryEditor},
      {EveryForm()[6], registryEditor},
      {EveryForm()[7], registryEditor},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in.name);
    WriteBytes(File(), in.bytes);
    {
      RegFileStore store(File(), kKey);
      EXPECT_EQ(store.Form(), in.form);
      EXPECT_EQ(store.OpenNotice().What, RegistryOpenNotice::Kind::None);
      // Nothing was set, yet closing writes the file: the last three cases change their bytes
      // here.
      store.Close();
    }
    EXPECT_EQ(ReadBytes(File()), out);
    EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"Tandrel.reg"});
    RegFileStore again(File(), kKey);
    EXPECT_EQ(again.Form(), WriteBackForm(in.form));
    for (const auto& [name, value] : Values()) EXPECT_EQ(again.Get(name), value) << name;
  }
}

TEST_F(RegFileFormStore, ANewFileIsUtf8) {
  {
    RegFileStore store(File(), kKey);
    for (const auto& [name, value] : Values()) store.Set(name, value);
    store.Close();
  }
  EXPECT_EQ(ReadBytes(File()), kUtf8);
}

TEST_F(RegFileFormStore, AChangedValueKeepsTheRestOfTheForm) {
  WriteBytes(File(), Crlf(kCp932));
  {
    RegFileStore store(File(), kKey);
    store.Set("FontName", {REG_SZ, "VL ゴシック"});
    store.Close();
  }
  // The edit is made in the UTF-8 text and converted afterwards, so the expected bytes differ from
  // a plain rewrite in the font name alone.
  std::string expected = kUtf8;
  const std::size_t at = expected.find(kFontUtf8);
  expected.replace(at, kFontUtf8.size(), "VL ゴシック");
  EXPECT_EQ(ReadBytes(File()), Utf16(Crlf(expected)));
}

TEST_F(RegFileFormStore, TextThatIsNotTextInItsFormIsKeptAsideAndSaid) {
  const std::string cases[] = {
      Utf16(Crlf(kUtf8)) + "\x0D",                    // cut inside a character
      Utf16(Crlf(kUtf8)) + std::string("\x00\xD8", 2),  // half of a pair
      Crlf(kCp932) + "\"Bad\"=\"\x80\x81\"\r\n",      // no CP932 character
  };
  for (const auto& bytes : cases) {
    WriteBytes(File(), bytes);
    RegFileStore store(File(), kKey);
    const RegistryOpenNotice notice = store.OpenNotice();
    EXPECT_EQ(notice.What, RegistryOpenNotice::Kind::KeptAside);
    // The notice names the settings path, not the new place of the kept file.
    EXPECT_EQ(notice.Location, File());
    EXPECT_EQ(notice.KeptAside, store.KeptAsidePath());
    EXPECT_FALSE(notice.Reason.empty());
    EXPECT_EQ(ReadBytes(store.KeptAsidePath()), bytes);
    // The values before the bad bytes were readable, but none of them is taken over.
    EXPECT_FALSE(store.Get("FontName"));
    ::unlink(store.KeptAsidePath().c_str());
  }
}

TEST(RegFileForm, ANameThatIsNoTextIsKeptByWritingUtf8) {
  const RegValueMap values = {{"n\xFF", {REG_DWORD, std::string("\x07\0\0\0", 4)}}};
  const std::string bytes = SerializeRegFile(values, kKey, RegFileForm{kU16, true, true});
  // Finding the header at position 0 shows that the mark asked for is gone too, while CRLF is
  // kept.
  EXPECT_EQ(bytes.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  RegValueMap again;
  std::string error;
  ASSERT_TRUE(ParseRegFile(bytes, kKey, again, error)) << error;
  EXPECT_EQ(again, values);
}

}  // namespace
}  // namespace tandrel
