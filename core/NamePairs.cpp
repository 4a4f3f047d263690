// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NamePairs.h"

#include <algorithm>
#include <string>

#include "core/Marking.h"

namespace tandrel {

namespace {

// `order` must be sorted by CompareNames, so that the names equal to the one at `k` stand directly
// after it, and `k` must lie inside `order`. The end is exclusive and at least `k + 1`.
std::size_t GroupEnd(const std::vector<std::string_view>& names,
                     const std::vector<std::uint32_t>& order, std::size_t k) {
  std::size_t end = k + 1;
  while (end < order.size() && CompareNames(names[order[k]], names[order[end]]) == 0) ++end;
  return end;
}

}  // namespace

std::vector<std::uint32_t> NameOrder(const std::vector<std::string_view>& names) {
  std::vector<std::uint32_t> order(names.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  // Names that already come in order skip the sort: the positions 0..n-1 are then the stable order
  // themselves.
  bool ordered = true;
  for (std::size_t i = 1; i < names.size() && ordered; ++i)
    ordered = CompareNames(names[i - 1], names[i]) <= 0;
  if (!ordered)
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return CompareNames(names[a], names[b]) < 0;
    });
  return order;
}

// A merge walk: the smaller of the two front names cannot have a namesake further on in the other
// order, so it is reported alone at once. Both orders must be sorted by CompareNames, or namesakes
// are missed.
void PairNamesakes(const std::vector<std::string_view>& left,
                   const std::vector<std::uint32_t>& leftOrder,
                   const std::vector<std::string_view>& right,
                   const std::vector<std::uint32_t>& rightOrder,
                   const std::function<void(std::uint32_t, std::uint32_t)>& pair,
                   const std::function<void(bool, std::uint32_t)>& alone) {
  std::size_t i = 0, j = 0;
  while (i < leftOrder.size() && j < rightOrder.size()) {
    const int byName = CompareNames(left[leftOrder[i]], right[rightOrder[j]]);
    if (byName < 0) {
      alone(false, leftOrder[i++]);
      continue;
    }
    if (byName > 0) {
      alone(true, rightOrder[j++]);
      continue;
    }
    const std::size_t i2 = GroupEnd(left, leftOrder, i);
    const std::size_t j2 = GroupEnd(right, rightOrder, j);
    if (i2 - i == 1 && j2 - j == 1) {
      pair(leftOrder[i], rightOrder[j]);
    } else {
      // The same bytes first, then the rest in order; what is left over stands alone.
      std::vector<bool> leftPaired(i2 - i), rightPaired(j2 - j);
      // With `ab`, `AB` on the left and `AB`, `Ab` on the right, this pass pairs the two `AB`, and
      // the next one pairs `ab` with `Ab`.
      for (std::size_t a = i; a < i2; ++a)
        for (std::size_t b = j; b < j2; ++b)
          if (!rightPaired[b - j] && left[leftOrder[a]] == right[rightOrder[b]]) {
            pair(leftOrder[a], rightOrder[b]);
            leftPaired[a - i] = rightPaired[b - j] = true;
            break;
          }
      // `b` only moves forward, as the right names before it are paired already; once it reaches
      // `j2`, the left names still unpaired stand alone.
      std::size_t b = j;
      for (std::size_t a = i; a < i2; ++a) {
        if (leftPaired[a - i]) continue;
        while (b < j2 && rightPaired[b - j]) ++b;
        if (b == j2) {
          alone(false, leftOrder[a]);
          continue;
        }
        pair(leftOrder[a], rightOrder[b]);
        rightPaired[b - j] = true;
      }
      for (b = j; b < j2; ++b)
        if (!rightPaired[b - j]) alone(true, rightOrder[b]);
    }
    i = i2;
    j = j2;
  }
  // At most one side still has names here, and the other has none left to match them.
  for (; i < leftOrder.size(); ++i) alone(false, leftOrder[i]);
  for (; j < rightOrder.size(); ++j) alone(true, rightOrder[j]);
}

}  // namespace tandrel
