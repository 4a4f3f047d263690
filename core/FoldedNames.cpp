// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FoldedNames.h"

#include <algorithm>
#include <string>

#include "core/Marking.h"

namespace tandrel {

// Pairs leftover names by sorting the folded right names and searching that order for each left
// name, instead of comparing every left name with every right one. PairFolding chooses one
// folding, and the other two functions apply the folding they are given to both sides, so forms
// are comparable. A null folding means no folded matches.
NameFolding PairFolding(NameFolding upper, NameFolding lower) { return lower ? lower : upper; }

std::vector<FoldedPair> PairFoldedNames(NameFolding folding, std::vector<LoneName>& left,
                                        std::vector<LoneName>& right) {
  std::vector<FoldedPair> pairs;
  if (!folding || left.empty() || right.empty()) return pairs;
  // The right names by their folded form, each form's names in the order given; each run of
  // one form counts at its start how many of it are taken.
  struct Folded {
    std::string form;
    std::uint32_t at;  // in `right`
  };
  std::vector<Folded> forms;
  forms.reserve(right.size());
  for (std::size_t k = 0; k < right.size(); ++k)
    forms.push_back(Folded{folding(right[k].name), static_cast<std::uint32_t>(k)});
  std::sort(forms.begin(), forms.end(), [](const Folded& a, const Folded& b) {
    const int order = a.form.compare(b.form);
    // The tie on position keeps equal forms in their given order, which the first-come pairing
    // relies on.
    return order != 0 ? order < 0 : a.at < b.at;
  });
  std::vector<std::uint32_t> taken(forms.size(), 0);
  std::vector<bool> rightPaired(right.size(), false);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < left.size(); ++k) {
    const std::string form = folding(left[k].name);
    const auto run = std::lower_bound(forms.begin(), forms.end(), form,
                                      [](const Folded& a, const std::string& b) { return a.form < b; });
    if (run != forms.end() && run->form == form) {
      const auto start = static_cast<std::size_t>(run - forms.begin());
      const std::size_t next = start + taken[start];
      // The count can step past the run into another form or the end. With left Ä, ä and right ä
      // folding alike, the second left name gets next = start + 1 and stays unpaired.
      if (next < forms.size() && forms[next].form == form) {
        ++taken[start];
        pairs.push_back(FoldedPair{left[k].position, right[forms[next].at].position});
        rightPaired[forms[next].at] = true;
        continue;
      }
    }
    // Compacts in place: kept never exceeds k, so no unread name is overwritten.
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
