// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NameText.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace tandrel {

const char* NameText::Heap() const noexcept {
  const char* block;
  std::memcpy(&block, bytes_, sizeof block);
  return block;
}

std::size_t NameText::HeapLength() const noexcept {
  std::uint32_t length;
  std::memcpy(&length, bytes_ + 8, sizeof length);
  return length;
}

// A length of 14 puts the NUL in byte 14 and 0x8E in byte 15, so the two never overlap.
void NameText::SetInline(std::size_t length) noexcept {
  bytes_[length] = '\0';
  bytes_[15] = static_cast<char>(kInlineBit | length);
}

// Overwrites the bytes without freeing a block held before, so only constructors call it.
void NameText::Set(std::string_view text) {
  if (text.size() <= kInlineCapacity) {
    if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
    SetInline(text.size());
    return;
  }
  if (text.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("NameText: name too long");
  char* block = new char[text.size() + 1];
  std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  const auto length = static_cast<std::uint32_t>(text.size());
  // Clears the last byte too, which is what makes Inline() false; it must precede the two copies
  // below.
  std::memset(bytes_, 0, sizeof bytes_);
  std::memcpy(bytes_, &block, sizeof block);
  std::memcpy(bytes_ + 8, &length, sizeof length);
}

void NameText::Free() noexcept {
  if (!Inline()) delete[] Heap();
  SetInline(0);
}

// The block changes hands; without the reset both objects would delete it.
NameText::NameText(NameText&& other) noexcept {
  std::memcpy(bytes_, other.bytes_, sizeof bytes_);
  other.SetInline(0);
}

NameText& NameText::operator=(const NameText& other) {
  // The copy is made first, so an allocation that throws leaves this name as it was.
  if (this != &other) *this = NameText(other);
  return *this;
}

NameText& NameText::operator=(NameText&& other) noexcept {
  if (this != &other) {
    Free();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.SetInline(0);
  }
  return *this;
}

}  // namespace tandrel
