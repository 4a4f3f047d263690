// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ShortText.h"

#include <charconv>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace tandrel {

namespace {

// The kinds, in the top byte of a code. A text is kept as the first kind that holds it, so that
// equal texts have equal codes.
constexpr std::uint64_t kSizeKind = 0x10;   // "<kilobytes>KB"
constexpr std::uint64_t kTimeKind = 0x20;   // "<year>/MM/DD hh:mm:ss"
constexpr std::uint64_t kTableKind = 0x30;  // a text of the table below
// Kinds 0 to 7: a text of that many bytes, kept as it is.
constexpr std::size_t kMostInline = 7;
constexpr std::uint64_t kLow56 = (std::uint64_t{1} << 56) - 1;
constexpr unsigned kYearBits = 20;

std::uint64_t Kind(std::uint64_t code) { return code >> 56; }

// Every other text, once for the whole program: the few long fixed texts of the lists.
class TextTable {
 public:
  std::uint64_t Number(std::string_view text) {
    const std::lock_guard<std::mutex> lock(guard_);
    const auto found = numbers_.find(std::string(text));
    if (found != numbers_.end()) return found->second;
    const std::uint64_t number = texts_.size();
    texts_.emplace_back(text);
    numbers_.emplace(texts_.back(), number);
    return number;
  }
  void Spell(std::uint64_t number, char* out, unsigned char& length) {
    const std::lock_guard<std::mutex> lock(guard_);
    const std::string& text = texts_[number];
    std::memcpy(out, text.data(), text.size());
    length = static_cast<unsigned char>(text.size());
  }

 private:
  std::mutex guard_;
  std::deque<std::string> texts_;  // a deque: its texts stay where they are as it grows
  std::unordered_map<std::string, std::uint64_t> numbers_;
};

TextTable& Table() {
  static TextTable table;
  return table;
}

bool Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return false;
  for (std::size_t k = at; k < at + count; ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  return true;
}

unsigned TwoDigits(std::string_view text, std::size_t at) {
  return static_cast<unsigned>(text[at] - '0') * 10 + static_cast<unsigned>(text[at + 1] - '0');
}

// "<kilobytes>KB" with no leading zero, as the size texts are made.
bool SizeCode(std::string_view text, std::uint64_t& code) {
  if (text.size() < 3 || text.size() > 19 || text.substr(text.size() - 2) != "KB") return false;
  const std::string_view digits = text.substr(0, text.size() - 2);
  if (!Digits(digits, 0, digits.size()) || (digits.size() > 1 && digits[0] == '0')) return false;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > kLow56) return false;
  code = kSizeKind << 56 | value;
  return true;
}

// "<year>/MM/DD hh:mm:ss" with the year as "%02d" writes it, as the time texts are made.
bool TimeCode(std::string_view text, std::uint64_t& code) {
  const std::size_t slash = text.find('/');
  if (slash < 2 || slash > 7 || text.size() != slash + 15) return false;
  if (!Digits(text, 0, slash) || (slash > 2 && text[0] == '0')) return false;
  const std::size_t f = slash;  // where the fixed part begins
  if (text[f + 3] != '/' || text[f + 6] != ' ' || text[f + 9] != ':' || text[f + 12] != ':')
    return false;
  for (const std::size_t at : {f + 1, f + 4, f + 7, f + 10, f + 13})
    if (!Digits(text, at, 2)) return false;
  std::uint64_t year = 0;
  std::from_chars(text.data(), text.data() + slash, year);
  if (year >= (std::uint64_t{1} << kYearBits) || (slash == 2) != (year < 100)) return false;
  code = kTimeKind << 56 | year << 35 | std::uint64_t{TwoDigits(text, f + 1)} << 28 |
         std::uint64_t{TwoDigits(text, f + 4)} << 21 | std::uint64_t{TwoDigits(text, f + 7)} << 14 |
         std::uint64_t{TwoDigits(text, f + 10)} << 7 | std::uint64_t{TwoDigits(text, f + 13)};
  return true;
}

char* PutTwo(char* p, std::uint64_t value) {
  p[0] = static_cast<char>('0' + value / 10);
  p[1] = static_cast<char>('0' + value % 10);
  return p + 2;
}

}  // namespace

ShortText::ShortText(std::string_view text) {
  if (text.size() > kCapacity) throw std::length_error("ShortText: text too long");
  if (SizeCode(text, code_) || TimeCode(text, code_)) return;
  if (text.size() <= kMostInline) {
    std::uint64_t code = std::uint64_t{text.size()} << 56;
    for (std::size_t k = 0; k < text.size(); ++k)
      code |= std::uint64_t{static_cast<unsigned char>(text[k])} << (8 * k);
    code_ = code;
    return;
  }
  code_ = kTableKind << 56 | Table().Number(text);
}

ShortText::Spelled ShortText::Spell() const {
  Spelled out;
  char* p = out.bytes_;
  const std::uint64_t kind = Kind(code_);
  const std::uint64_t value = code_ & kLow56;
  if (kind <= kMostInline) {
    for (std::uint64_t k = 0; k < kind; ++k) *p++ = static_cast<char>(value >> (8 * k));
  } else if (kind == kSizeKind) {
    p = std::to_chars(p, p + 20, value).ptr;
    *p++ = 'K';
    *p++ = 'B';
  } else if (kind == kTimeKind) {
    const std::uint64_t year = value >> 35;
    p = year < 100 ? PutTwo(p, year) : std::to_chars(p, p + 8, year).ptr;
    *p++ = '/';
    p = PutTwo(p, value >> 28 & 0x7F);
    *p++ = '/';
    p = PutTwo(p, value >> 21 & 0x7F);
    *p++ = ' ';
    p = PutTwo(p, value >> 14 & 0x7F);
    *p++ = ':';
    p = PutTwo(p, value >> 7 & 0x7F);
    *p++ = ':';
    p = PutTwo(p, value & 0x7F);
  } else {
    Table().Spell(value, out.bytes_, out.length_);
    return out;
  }
  out.length_ = static_cast<unsigned char>(p - out.bytes_);
  return out;
}

}  // namespace tandrel
