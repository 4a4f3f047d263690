// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FoldedNames.h"

#include <string>
#include <unordered_map>

#include "core/Marking.h"

namespace tandrel {

NameFolding PairFolding(NameFolding upper, NameFolding lower) { return lower ? lower : upper; }

std::vector<FoldedPair> PairFoldedNames(NameFolding folding, std::vector<LoneName>& left,
                                        std::vector<LoneName>& right) {
  std::vector<FoldedPair> pairs;
  if (!folding || left.empty() || right.empty()) return pairs;
  // The right names by their folded form, each form's names in the order given.
  std::unordered_map<std::string, std::vector<std::size_t>> byForm;
  byForm.reserve(right.size());
  for (std::size_t k = 0; k < right.size(); ++k) byForm[folding(right[k].name)].push_back(k);
  std::unordered_map<std::string, std::size_t> taken;  // how many of each form are paired
  std::vector<bool> rightPaired(right.size(), false);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < left.size(); ++k) {
    std::string form = folding(left[k].name);
    const auto it = byForm.find(form);
    if (it != byForm.end()) {
      std::size_t& next = taken[std::move(form)];
      if (next < it->second.size()) {
        const std::size_t r = it->second[next++];
        pairs.push_back(FoldedPair{left[k].position, right[r].position});
        rightPaired[r] = true;
        continue;
      }
    }
    left[kept++] = left[k];
  }
  left.resize(kept);
  kept = 0;
  for (std::size_t k = 0; k < right.size(); ++k)
    if (!rightPaired[k]) right[kept++] = right[k];
  right.resize(kept);
  return pairs;
}

bool SameNameFolded(std::string_view a, std::string_view b, NameFolding folding) {
  return CompareNames(a, b) == 0 || (folding && folding(a) == folding(b));
}

}  // namespace tandrel
