// SPDX-License-Identifier: GPL-3.0-or-later
// A print of the names of a folder in the order its search gave them, each with its kind: two
// readings of a folder with equal prints found the same names of the same kinds, so a list read
// again for its names alone need not look each name up among the entries shown.
#pragma once

#include <cstdint>
#include <string_view>

namespace tandrel {

class NamesPrint {
 public:
  // Adds the next name of the search.
  void Add(std::string_view name, bool folder);
  // Whether the print was taken of a whole reading (a print made of nothing stays unknown
  // until Complete).
  bool Known() const { return known_; }
  void Complete() { known_ = true; }
  std::uint64_t Count() const { return count_; }

  // Equal prints of known readings: the same names of the same kinds in the same order, but
  // for a chance of about one in 2^128.
  bool Matches(const NamesPrint& other) const {
    return known_ && other.known_ && count_ == other.count_ && first_ == other.first_ &&
           second_ == other.second_;
  }

 private:
  std::uint64_t count_ = 0;
  std::uint64_t first_ = 0;
  std::uint64_t second_ = 0;
  bool known_ = false;
};

}  // namespace tandrel
