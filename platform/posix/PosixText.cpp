// SPDX-License-Identifier: GPL-3.0-or-later
// Text of the UTF-8 code page: upper-casing, the user's collation (ICU), character lengths.
#include <errno.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <wctype.h>

#include "platform/posix/PosixText.h"

#include "platform/Utf8.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {

namespace {

bool IsUsableCodePoint(wint_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

int Sign(int value) { return (value > 0) - (value < 0); }

// The text as UTF-16 for the collator; each byte that begins no valid character counts as
// U+FFFD, so the comparison and the key see the same characters.
std::u16string CollationUnits(const std::string& text) {
  std::u16string units;
  units.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t codePoint = 0;
    const std::size_t length = utf8::SequenceLength(text, pos, &codePoint);
    if (length == 0) {
      units += u'\uFFFD';
      ++pos;
      continue;
    }
    if (codePoint >= 0x10000) {
      codePoint -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (codePoint >> 10));
      units += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
    } else {
      units += static_cast<char16_t>(codePoint);
    }
    pos += length;
  }
  return units;
}

}  // namespace

namespace posix {

std::string ReplaceInvalidUtf8(const std::string& bytes) {
  // Runs of valid text are copied whole; each byte that starts no valid sequence becomes
  // U+FFFD.
  std::string out;
  out.reserve(bytes.size());
  std::size_t run = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t length = utf8::SequenceLength(bytes, pos);
    if (length != 0) {
      pos += length;
      continue;
    }
    out.append(bytes, run, pos - run);
    out += "\xEF\xBF\xBD";
    run = ++pos;
  }
  out.append(bytes, run, bytes.size() - run);
  return out;
}

std::string UpperCaseUtf8(const std::string& text) {
  // Made once and kept for the life of the process.
  static const locale_t upperLocale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      ++pos;
      continue;
    }
    char32_t codePoint = 0;
    const std::size_t length = utf8::SequenceLength(text, pos, &codePoint);
    if (length == 0) {
      out += c;  // not a character: the byte stays as it is
      ++pos;
      continue;
    }
    const wint_t upper = upperLocale ? ::towupper_l(codePoint, upperLocale) : codePoint;
    if (upper != codePoint && IsUsableCodePoint(upper))
      utf8::Append(out, static_cast<char32_t>(upper));
    else
      out.append(text, pos, length);
    pos += length;
  }
  return out;
}

std::string FoldCaseUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      ++pos;
      continue;
    }
    char32_t codePoint = 0;
    const std::size_t length = utf8::SequenceLength(text, pos, &codePoint);
    if (length == 0) {
      out += c;  // not a character: the byte stays as it is
      ++pos;
      continue;
    }
    const UChar32 folded = ::u_foldCase(static_cast<UChar32>(codePoint), U_FOLD_CASE_DEFAULT);
    if (folded >= 0 && static_cast<char32_t>(folded) != codePoint && IsUsableCodePoint(static_cast<wint_t>(folded)))
      utf8::Append(out, static_cast<char32_t>(folded));
    else
      out.append(text.substr(pos, length));
    pos += length;
  }
  return out;
}

std::string CodeSetTextToUtf8(const std::string& bytes, const std::string& codeSet) {
  if (codeSet.empty() || codeSet == "UTF-8" || codeSet == "ANSI_X3.4-1968")
    return ReplaceInvalidUtf8(bytes);  // ASCII is a part of UTF-8
  const iconv_t converter = ::iconv_open("UTF-8", codeSet.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return ReplaceInvalidUtf8(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  char buffer[16384];
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* next = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t done = ::iconv(converter, &in, &inLeft, &next, &room);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A byte that begins no character (EILSEQ), or a character cut off at the end (EINVAL).
    out += "\xEF\xBF\xBD";
    ++in;
    --inLeft;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  }
  char* next = buffer;
  std::size_t room = sizeof buffer;
  ::iconv(converter, nullptr, nullptr, &next, &room);  // the end of a stateful code set
  out.append(buffer, static_cast<std::size_t>(next - buffer));
  ::iconv_close(converter);
  return out;
}

std::string LocaleTextToUtf8(const std::string& bytes) {
  std::string codeSet;
  if (locale_t user = ::newlocale(LC_CTYPE_MASK, "", locale_t{})) {
    codeSet = ::nl_langinfo_l(CODESET, user);
    ::freelocale(user);
  }
  return CodeSetTextToUtf8(bytes, codeSet);
}

std::string CollationLocaleName(const std::string& localeName) {
  // "language_TERRITORY.codeset@modifier": ICU wants the language and the territory.
  const std::string name = localeName.substr(0, localeName.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return std::string();
  return name;
}

UCollator* OpenUserCollator() {
  // The locale's name as the C library resolves it (LC_ALL, LC_COLLATE, LANG); a locale this
  // machine does not have is the C locale, as for every other part of the program.
  std::string localeName;
  if (locale_t user = ::newlocale(LC_COLLATE_MASK, "", locale_t{})) {
    localeName = ::nl_langinfo_l(_NL_LOCALE_NAME(LC_COLLATE), user);
    ::freelocale(user);
  }
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ::ucol_open(CollationLocaleName(localeName).c_str(), &status);
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    collator = ::ucol_open("", &status);
  }
  return U_SUCCESS(status) ? collator : nullptr;
}

void CloseCollator(UCollator* collator) {
  if (collator) ::ucol_close(collator);
}

}  // namespace posix

std::string PosixPlatform::AnsiUpperCase(const std::string& text) {
  return posix::UpperCaseUtf8(text);
}

std::string PosixPlatform::CollationKey(const std::string& text) {
  // The collation's sort key (which holds no zero byte), a zero byte, then the bytes
  // themselves, so that texts the collation finds equal are ordered by their bytes.
  std::string key;
  if (collator_) {
    const std::u16string units = CollationUnits(text);
    const auto length = static_cast<int32_t>(units.size());
    key.resize(units.size() * 4 + 16);
    int32_t needed = ::ucol_getSortKey(collator_, units.data(), length,
                                       reinterpret_cast<uint8_t*>(key.data()),
                                       static_cast<int32_t>(key.size()));
    if (needed > static_cast<int32_t>(key.size())) {
      key.resize(static_cast<std::size_t>(needed));
      needed = ::ucol_getSortKey(collator_, units.data(), length,
                                 reinterpret_cast<uint8_t*>(key.data()), needed);
    }
    key.resize(needed > 0 ? static_cast<std::size_t>(needed) - 1 : 0);  // without its zero
  }
  key.reserve(key.size() + 1 + text.size());
  key += '\0';
  key += text;
  return key;
}

int PosixPlatform::lstrcmpA(const std::string& a, const std::string& b) {
  int result = 0;
  if (collator_) {
    const std::u16string unitsA = CollationUnits(a);
    const std::u16string unitsB = CollationUnits(b);
    result = ::ucol_strcoll(collator_, unitsA.data(), static_cast<int32_t>(unitsA.size()),
                            unitsB.data(), static_cast<int32_t>(unitsB.size()));
  }
  if (result == 0) result = a.compare(b);
  return Sign(result);
}

std::size_t PosixPlatform::CharLength(const std::string& text, std::size_t pos) {
  const std::size_t length = utf8::SequenceLength(text, pos);
  return length == 0 ? 1 : length;
}

std::string PosixPlatform::DisplayText(const std::string& bytes) {
  return posix::ReplaceInvalidUtf8(bytes);
}

std::string PosixPlatform::CommandOutputText(const std::string& bytes) {
  return posix::LocaleTextToUtf8(bytes);
}

}  // namespace tandrel
