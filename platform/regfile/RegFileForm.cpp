// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regfile/RegFileForm.h"

#include <iconv.h>

#include <cerrno>

#include "platform/Utf8.h"

namespace tandrel {

namespace {

// Turns the bytes of a registry text file into UTF-8 text and back. Decoding looks for a byte
// order mark, then for the first line that is not blank, hands the bytes to the matching converter
// and records the encoding, mark and line ends in a RegFileForm. Encoding takes that form through
// WriteBackForm first, then expands the line ends, and only then produces the bytes. The functions
// share no state, so the caller carries the form from reading to writing.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

bool IsBlankOrCr(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The first line of `bytes` that holds more than blanks, without its blanks.
std::string_view FirstLine(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    while (!line.empty() && IsBlankOrCr(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlankOrCr(line.back())) line.remove_suffix(1);
    if (!line.empty()) return line;
    pos = end + 1;
  }
  // Empty or wholly blank input gives an empty view, so it matches no header and is taken as
  // UTF-8.
  return {};
}

bool DecodeUtf16Le(std::string_view bytes, std::string& text, std::string& error) {
  if (bytes.size() % 2 != 0) {
    error = "UTF-16 の文字列が文字の途中で終わっています";
    return false;
  }
  text.clear();
  // A two-byte unit becomes at most three bytes of UTF-8, and a four-byte surrogate pair becomes
  // four, so this is enough.
  text.reserve(bytes.size() * 3 / 2);
  auto unit = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // Both bytes of the next unit must exist; at the end of the input, 0 stands in and fails the
      // range check below.
      const char32_t low = i + 3 < bytes.size() ? unit(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) {
        // `i` counts from after the mark, so adding its two bytes gives the zero-based offset in
        // the file.
        error = std::to_string(i + 2) + " バイト目に対のない UTF-16 のサロゲートがあります";
        return false;
      }
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      error = std::to_string(i + 2) + " バイト目に対のない UTF-16 のサロゲートがあります";
      return false;
    }
    utf8::Append(text, cp);
  }
  return true;
}

bool EncodeUtf16Le(std::string_view text, std::string& bytes) {
  std::string out;
  out.reserve(text.size() * 2 + kUtf16LeMark.size());
  out += kUtf16LeMark;
  auto put = [&out](char32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
  };
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = 0;
    const std::size_t n = utf8::SequenceLength(text, pos, &cp);
    // `bytes` is still untouched here, because the output is built in a local string.
    if (n == 0) return false;
    pos += n;
    if (cp >= 0x10000) {
      // The reverse of the decoding: 0x1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  bytes = std::move(out);
  return true;
}

// CP932 (the Japanese ANSI code page of Windows) through the C library's converter, which
// keeps 0x5C a backslash, as Windows does.
bool DecodeCp932(std::string_view bytes, std::string& text, std::string& error) {
  const iconv_t cd = ::iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    error = "C ライブラリが CP932 を変換できません";
    return false;
  }
  // One byte becomes at most three (a half-width katakana), two bytes at most three.
  std::string out(bytes.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* outp = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = ::iconv(cd, &in, &inLeft, &outp, &outLeft);
  // Saved at once, since iconv_close may change errno.
  const int why = errno;
  ::iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) {
    // iconv stops at the sequence it cannot convert, so the bytes consumed so far are its offset.
    const std::size_t at = bytes.size() - inLeft;
    error = std::to_string(at) +
            (why == EINVAL ? " バイト目で CP932 の文字列が文字の途中で終わっています"
                           : " バイト目に CP932 の文字でないバイト列があります");
    return false;
  }
  out.resize(out.size() - outLeft);
  text = std::move(out);
  return true;
}

}  // namespace

std::string_view RegFileHeader(const RegFileForm& form) {
  return form.Encoding == RegFileEncoding::Cp932 ? "REGEDIT4"
                                                 : "Windows Registry Editor Version 5.00";
}

bool DecodeRegFileText(std::string_view bytes, RegFileForm& form, std::string& text,
                       std::string& error) {
  form = RegFileForm{};
  error.clear();
  bool ok = true;
  if (bytes.substr(0, kUtf16LeMark.size()) == kUtf16LeMark) {
    form.Encoding = RegFileEncoding::Utf16Le;
    form.ByteOrderMark = true;
    ok = DecodeUtf16Le(bytes.substr(kUtf16LeMark.size()), text, error);
  } else if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    form.ByteOrderMark = true;
    text.assign(bytes.substr(kUtf8Mark.size()));
  } else if (FirstLine(bytes) == "REGEDIT4") {
    form.Encoding = RegFileEncoding::Cp932;
    ok = DecodeCp932(bytes, text, error);
  } else {
    text.assign(bytes);
  }
  if (!ok) {
    // A decoder may have appended part of the text before it failed.
    text.clear();
    return false;
  }
  const std::size_t lineFeed = text.find('\n');
  // The first line feed decides for the whole file: "a\r\nb\n" counts as CRLF. The check for 0
  // keeps the index from wrapping.
  form.Crlf = lineFeed != std::string::npos && lineFeed > 0 && text[lineFeed - 1] == '\r';
  return true;
}

RegFileForm WriteBackForm(const RegFileForm& form) {
  if (form.Encoding == RegFileEncoding::Utf8) return form;
  return RegFileForm{RegFileEncoding::Utf16Le, true, true};
}

bool EncodeRegFileText(std::string_view text, const RegFileForm& form, std::string& bytes) {
  const RegFileForm target = WriteBackForm(form);
  // Declared outside the block because `text` is pointed at it and read afterwards.
  std::string lines;
  if (target.Crlf) {
    lines.reserve(text.size() + text.size() / 16);
    for (char c : text) {
      // Relies on the text having bare line feeds; an existing "\r\n" would become "\r\r\n".
      if (c == '\n') lines += '\r';
      lines += c;
    }
    text = lines;
  }
  // Only this branch can fail. UTF-8 output is copied unchecked, which SerializeRegFile relies on
  // when a name is not valid UTF-8.
  if (target.Encoding == RegFileEncoding::Utf16Le) return EncodeUtf16Le(text, bytes);
  bytes.clear();
  if (target.ByteOrderMark) bytes += kUtf8Mark;
  bytes += text;
  return true;
}

}  // namespace tandrel
