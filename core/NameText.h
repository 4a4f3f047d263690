// SPDX-License-Identifier: GPL-3.0-or-later
// The name of a list entry in sixteen bytes: a name of up to fourteen bytes inside them, a
// longer one in a heap block of just its bytes. A std::string takes 32 bytes, and the block of
// a name longer than 15 bytes beside them; a list of a million entries holds a million names.
// It stands where a std::string stood: made from the usual string kinds, read as a
// std::string_view or a std::string, compared with any of them.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace tandrel {

class NameText {
 public:
  NameText() noexcept { SetInline(0); }
  NameText(std::string_view text) { Set(text); }
  NameText(const char* text) : NameText(std::string_view(text)) {}
  NameText(const std::string& text) : NameText(std::string_view(text)) {}
  NameText(const NameText& other) : NameText(other.View()) {}
  NameText(NameText&& other) noexcept;
  NameText& operator=(const NameText& other);
  NameText& operator=(NameText&& other) noexcept;
  NameText& operator=(std::string_view text) { return *this = NameText(text); }
  NameText& operator=(const char* text) { return *this = NameText(text); }
  NameText& operator=(const std::string& text) { return *this = NameText(text); }
  ~NameText() { Free(); }

  std::string_view View() const noexcept {
    return Inline() ? std::string_view(bytes_, InlineLength()) : std::string_view(Heap(), HeapLength());
  }
  operator std::string_view() const noexcept { return View(); }
  operator std::string() const { return std::string(View()); }
  // The bytes, followed by a NUL.
  const char* c_str() const noexcept { return Inline() ? bytes_ : Heap(); }
  const char* data() const noexcept { return c_str(); }
  std::size_t size() const noexcept { return Inline() ? InlineLength() : HeapLength(); }
  bool empty() const noexcept { return size() == 0; }

  friend bool operator==(const NameText& a, const NameText& b) { return a.View() == b.View(); }
  friend bool operator==(const NameText& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const NameText& a, const std::string& b) { return a.View() == b; }
  friend bool operator==(const NameText& a, const char* b) { return a.View() == b; }
  friend std::strong_ordering operator<=>(const NameText& a, const NameText& b) {
    return a.View() <=> b.View();
  }
  friend std::string operator+(const std::string& a, const NameText& b) {
    std::string joined = a;
    joined += b.View();
    return joined;
  }
  friend std::string operator+(const char* a, const NameText& b) {
    std::string joined = a;
    joined += b.View();
    return joined;
  }
  friend std::string operator+(const NameText& a, const std::string& b) {
    std::string joined(a.View());
    joined += b;
    return joined;
  }
  friend std::string operator+(const NameText& a, const char* b) {
    std::string joined(a.View());
    joined += b;
    return joined;
  }
  friend std::ostream& operator<<(std::ostream& out, const NameText& text) {
    return out << text.View();
  }

 private:
  // Inline: the bytes and a NUL from the start, the length with the top bit in the last byte.
  // On the heap: the block's address, then its length; the last byte 0.
  static constexpr std::size_t kInlineCapacity = 14;
  static constexpr unsigned char kInlineBit = 0x80;

  bool Inline() const noexcept { return (static_cast<unsigned char>(bytes_[15]) & kInlineBit) != 0; }
  std::size_t InlineLength() const noexcept {
    return static_cast<unsigned char>(bytes_[15]) & ~kInlineBit & 0xFFu;
  }
  const char* Heap() const noexcept;
  std::size_t HeapLength() const noexcept;
  void SetInline(std::size_t length) noexcept;
  void Set(std::string_view text);
  void Free() noexcept;

  alignas(8) char bytes_[16];
};

}  // namespace tandrel
