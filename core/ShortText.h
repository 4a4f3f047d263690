// SPDX-License-Identifier: GPL-3.0-or-later
// A text of a few bytes kept inside its owner, never on the heap: the size and time texts of a
// list entry. A list of 100,000 files would otherwise make 100,000 small blocks for its time
// texts alone (19 bytes is more than a std::string keeps inside itself), each on a fresh page.
#pragma once

#include <cstddef>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tandrel {

class ShortText {
 public:
  // Room for the longest text a list entry has: the folder label, 28 bytes of UTF-8.
  static constexpr std::size_t kCapacity = 31;

  ShortText() = default;
  // Made from and read as the usual string kinds without a cast, so that it stands where a
  // std::string stood. A longer text than kCapacity is refused (std::length_error), not cut.
  ShortText(std::string_view text) {
    if (text.size() > kCapacity) throw std::length_error("ShortText: text too long");
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
    length_ = static_cast<unsigned char>(text.size());
  }
  ShortText(const char* text) : ShortText(std::string_view(text)) {}
  ShortText(const std::string& text) : ShortText(std::string_view(text)) {}

  std::string_view View() const { return {bytes_, length_}; }
  operator std::string_view() const { return View(); }
  const char* data() const { return bytes_; }
  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }

  friend bool operator==(const ShortText& a, std::string_view b) { return a.View() == b; }
  friend std::ostream& operator<<(std::ostream& out, const ShortText& text) {
    return out << text.View();
  }

 private:
  char bytes_[kCapacity] = {};
  unsigned char length_ = 0;
};

}  // namespace tandrel
