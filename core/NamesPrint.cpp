// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NamesPrint.h"

#include <bit>
#include <functional>

namespace tandrel {

namespace {

// Two hashes of unrelated kinds, so that a name that collides in one does not in the other.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3u;
  }
  return h;
}

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdu;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53u;
  x ^= x >> 33;
  return x;
}

}  // namespace

void NamesPrint::Add(std::string_view name, bool folder) {
  // The length and kind go in beside the bytes, so that names cut apart differently, or of
  // another kind, give other prints; the position goes in through the chaining.
  const std::uint64_t tag = (static_cast<std::uint64_t>(name.size()) << 1) | (folder ? 1u : 0u);
  first_ = Mix(std::rotl(first_, 23) ^ std::hash<std::string_view>{}(name) ^ (tag << 40));
  second_ = Mix(second_ + Fnv1a(name) + tag * 0x9e3779b97f4a7c15u);
  ++count_;
}

}  // namespace tandrel
