// Text of the UTF-8 code page: upper-casing, the user's collation, character lengths.
#include <string.h>
#include <wctype.h>

#include "platform/posix/PosixText.h"

#include "platform/Utf8.h"
#include "platform/posix/PosixPlatform.h"

namespace tandrel {

namespace {

bool IsUsableCodePoint(wint_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

namespace posix {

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

}  // namespace posix

std::string PosixPlatform::AnsiUpperCase(const std::string& text) {
  return posix::UpperCaseUtf8(text);
}

std::string PosixPlatform::CollationKey(const std::string& text) {
  // The collation's transformed text (which holds no zero byte), a zero byte, then the bytes
  // themselves, so that texts the collation finds equal are ordered by their bytes.
  std::string key;
  if (collateLocale_) {
    key.resize(text.size() * 4 + 16);
    std::size_t length = ::strxfrm_l(key.data(), text.c_str(), key.size(), collateLocale_);
    if (length >= key.size()) {
      key.resize(length + 1);
      length = ::strxfrm_l(key.data(), text.c_str(), key.size(), collateLocale_);
    }
    key.resize(length);
  }
  key.reserve(key.size() + 1 + text.size());
  key += '\0';
  key += text;
  return key;
}

int PosixPlatform::lstrcmpA(const std::string& a, const std::string& b) {
  int result = 0;
  if (collateLocale_) {
    if (utf8::IsValid(a) && utf8::IsValid(b)) {
      result = ::strcoll_l(a.c_str(), b.c_str(), collateLocale_);
    } else {
      // The collation's view of bytes that are not text may not agree between strcoll and
      // strxfrm; the keys decide, so that lstrcmpA and CollationKey always agree.
      return Sign(CollationKey(a).compare(CollationKey(b)));
    }
  }
  if (result == 0) result = a.compare(b);
  return Sign(result);
}

std::size_t PosixPlatform::CharLength(const std::string& text, std::size_t pos) {
  const std::size_t length = utf8::SequenceLength(text, pos);
  return length == 0 ? 1 : length;
}

std::string PosixPlatform::DisplayText(const std::string& bytes) {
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

}  // namespace tandrel
