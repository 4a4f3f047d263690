// SPDX-License-Identifier: GPL-3.0-or-later
// Pairing two sets of names as the marking pairs namesakes: names equal under the marking's
// name comparison (a-z taken as A-Z) pair up; where one side holds several such names (a file
// system that tells case apart), the same bytes pair first, then the rest in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tandrel {

// Positions 0..n-1 of `names` in the order of the name comparison; names that compare equal
// keep their order.
std::vector<std::uint32_t> NameOrder(const std::vector<std::string_view>& names);

// Walks both sides once, each given with its order from NameOrder, and reports every pair of
// namesakes (`pair(a, b)`, positions in `left` and `right`) and every name left without one
// (`alone(false, a)` for the left side, `alone(true, b)` for the right).
void PairNamesakes(const std::vector<std::string_view>& left,
                   const std::vector<std::uint32_t>& leftOrder,
                   const std::vector<std::string_view>& right,
                   const std::vector<std::uint32_t>& rightOrder,
                   const std::function<void(std::uint32_t, std::uint32_t)>& pair,
                   const std::function<void(bool, std::uint32_t)>& alone);

}  // namespace tandrel
