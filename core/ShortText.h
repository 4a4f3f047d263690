// SPDX-License-Identifier: GPL-3.0-or-later
// A text of a few bytes kept inside its owner in eight bytes, never on a heap block of its own:
// the size and time texts of a list entry. A list of a million files holds two million of them,
// so they are kept by what they say rather than letter by letter: a size text ("123KB") as its
// number, a time text ("2024/01/15 18:05:42") as its fields, a text of up to seven bytes as its
// bytes, and any other text (the folder label, the texts of unknown times) once for the whole
// program, by its number in a table that only grows. Every text comes back exactly as it was
// given; two equal texts are kept alike, so they compare equal without being spelled out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace tandrel {

class ShortText {
 public:
  // The longest text kept: the folder label, 28 bytes of UTF-8.
  static constexpr std::size_t kCapacity = 31;

  // A text spelled out, held by the caller for as long as its view is used.
  class Spelled {
   public:
    std::string_view View() const { return {bytes_, length_}; }
    operator std::string_view() const { return View(); }

   private:
    friend class ShortText;
    char bytes_[kCapacity + 1];
    unsigned char length_ = 0;
  };

  ShortText() = default;
  // Made from the usual string kinds without a cast, so that it stands where a std::string
  // stood. A longer text than kCapacity is refused (std::length_error), not cut.
  ShortText(std::string_view text);
  ShortText(const char* text) : ShortText(std::string_view(text)) {}
  ShortText(const std::string& text) : ShortText(std::string_view(text)) {}

  Spelled Spell() const;
  operator std::string() const { return std::string(Spell().View()); }
  std::size_t size() const { return Spell().View().size(); }
  bool empty() const { return code_ == 0; }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.code_ == b.code_; }
  friend bool operator==(const ShortText& a, std::string_view b) { return a.Spell().View() == b; }
  friend bool operator==(const ShortText& a, const char* b) { return a == std::string_view(b); }
  friend bool operator==(const ShortText& a, const std::string& b) {
    return a == std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const ShortText& text) {
    return out << text.Spell().View();
  }

 private:
  std::uint64_t code_ = 0;  // the kind in the top byte, what the text says below it
};

}  // namespace tandrel
