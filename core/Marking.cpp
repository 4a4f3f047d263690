// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Marking.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/FileList.h"
#include "core/FoldedNames.h"
#include "core/WriteTimes.h"

namespace tandrel {

namespace {

unsigned Fold(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 'a' && b <= 'z' ? b - 0x20u : b;
}

// The files of a list in the order of the name comparison. The list order upper-cases with
// the locale, the name comparison folds a-z alone; where the two disagree (names with other
// letters), the walk follows its own order, so that no pair of namesakes is passed by. Most
// lists are already in that order, which one pass tells.
std::vector<std::uint32_t> WalkOrder(const ListItems& items) {
  std::vector<std::uint32_t> files;
  files.reserve(items.Count());
  bool ordered = true;
  for (std::size_t k = 0; k < items.Count(); ++k) {
    if (items[k].Data == ekFolder) continue;
    if (!files.empty() && ordered && CompareNames(items[files.back()].Caption, items[k].Caption) > 0)
      ordered = false;
    files.push_back(static_cast<std::uint32_t>(k));
  }
  if (!ordered)
    std::stable_sort(files.begin(), files.end(), [&](std::uint32_t a, std::uint32_t b) {
      return CompareNames(items[a].Caption, items[b].Caption) < 0;
    });
  return files;
}

class Walk {
 public:
  Walk(ListItems& upper, ListItems& lower)
      : upper_(upper),
        lower_(lower),
        tolerance_(PairTolerance(upper.TimeStep(), lower.TimeStep())),
        folding_(PairFolding(upper.Folding(), lower.Folding())) {}

  void Run() {
    const std::vector<std::uint32_t> u = WalkOrder(upper_);
    const std::vector<std::uint32_t> l = WalkOrder(lower_);
    std::size_t i = 0, j = 0;
    while (i < u.size() && j < l.size()) {
      const int byName = CompareNames(upper_[u[i]].Caption, lower_[l[j]].Caption);
      if (byName < 0) {
        Alone(upper_, u[i++]);
      } else if (byName > 0) {
        Alone(lower_, l[j++]);
      } else {
        const std::size_t i2 = GroupEnd(upper_, u, i);
        const std::size_t j2 = GroupEnd(lower_, l, j);
        if (i2 - i == 1 && j2 - j == 1)
          Pair(u[i], l[j]);
        else
          PairGroup(u.data() + i, i2 - i, l.data() + j, j2 - j);
        i = i2;
        j = j2;
      }
    }
    for (; i < u.size(); ++i) Alone(upper_, u[i]);
    for (; j < l.size(); ++j) Alone(lower_, l[j]);
    if (folding_) PairFolded();
  }

 private:
  // The end of the run of names that compare equal to the one at `k` (more than one only where
  // a file system tells case apart: README and Readme side by side).
  static std::size_t GroupEnd(const ListItems& items, const std::vector<std::uint32_t>& order,
                              std::size_t k) {
    std::size_t end = k + 1;
    while (end < order.size() && CompareNames(items[order[k]].Caption, items[order[end]].Caption) == 0)
      ++end;
    return end;
  }

  // Marks a file that the walk found no namesake for; where a file system folds case, it is
  // kept for the second pass.
  void Alone(ListItems& items, std::uint32_t k) {
    items.SetImageIndex(k, cmNoNamesake);
    items.SetNamesake(k, -1);
    if (folding_) (&items == &upper_ ? upperAlone_ : lowerAlone_).push_back({items[k].Caption, k});
  }

  // The files left alone on both sides that a file system folding case takes for one name
  // (Ä.txt, ä.txt) are namesakes too.
  void PairFolded() {
    for (const FoldedPair& pair : PairFoldedNames(folding_, upperAlone_, lowerAlone_))
      Pair(pair.left, pair.right);
  }

  void Pair(std::uint32_t i, std::uint32_t j) {
    upper_.SetNamesake(i, static_cast<int>(j));
    lower_.SetNamesake(j, static_cast<int>(i));
    const ShortText::Spelled upperSpelled = upper_[i].SubItem1.Spell();
    const ShortText::Spelled lowerSpelled = lower_[j].SubItem1.Spell();
    const std::string_view upperTime = upperSpelled.View();
    const std::string_view lowerTime = lowerSpelled.View();
    if (upperTime == kUnreadableTimeText || lowerTime == kUnreadableTimeText) {
      // Nothing is known of one of the two: no verdict, so that no command takes one as given.
      upper_.SetImageIndex(i, cmNone);
      lower_.SetImageIndex(j, cmNone);
      return;
    }
    switch (CompareWriteTimes(upper_[i].Time, upperTime, lower_[j].Time, lowerTime, tolerance_)) {
      case -1:
        upper_.SetImageIndex(i, cmOlder);
        lower_.SetImageIndex(j, cmNewer);
        break;
      case 0:
        upper_.SetImageIndex(i, cmSame);
        lower_.SetImageIndex(j, cmSame);
        break;
      default:
        upper_.SetImageIndex(i, cmNewer);
        lower_.SetImageIndex(j, cmOlder);
        break;
    }
  }

  // Names equal under the comparison on both sides: the same bytes pair first, then the rest
  // in order; whatever is left over has no namesake.
  void PairGroup(const std::uint32_t* u, std::size_t nu, const std::uint32_t* l, std::size_t nl) {
    std::vector<bool> upperPaired(nu), lowerPaired(nl);
    for (std::size_t a = 0; a < nu; ++a)
      for (std::size_t b = 0; b < nl; ++b)
        if (!lowerPaired[b] && upper_[u[a]].Caption == lower_[l[b]].Caption) {
          Pair(u[a], l[b]);
          upperPaired[a] = lowerPaired[b] = true;
          break;
        }
    std::size_t b = 0;
    for (std::size_t a = 0; a < nu; ++a) {
      if (upperPaired[a]) continue;
      while (b < nl && lowerPaired[b]) ++b;
      if (b == nl) {
        Alone(upper_, u[a]);
        continue;
      }
      Pair(u[a], l[b]);
      lowerPaired[b] = true;
    }
    for (b = 0; b < nl; ++b)
      if (!lowerPaired[b]) Alone(lower_, l[b]);
  }

  ListItems& upper_;
  ListItems& lower_;
  FileTime tolerance_;  // two times less than this apart are the same (0: the texts decide)
  NameFolding folding_;  // how a folder's file system takes two names for one; nullptr: none
  std::vector<LoneName> upperAlone_, lowerAlone_;  // files without namesake, where folding_
};

}  // namespace

int CompareNames(std::string_view upper, std::string_view lower) {
  const std::size_t n = std::min(upper.size(), lower.size());
  const char* a = upper.data();
  const char* b = lower.data();
  for (std::size_t k = 0; k < n; ++k) {
    if (a[k] == b[k]) continue;
    const unsigned x = Fold(a[k]);
    const unsigned y = Fold(b[k]);
    if (x != y) return x < y ? -1 : 1;
  }
  return upper.size() < lower.size() ? -1 : upper.size() > lower.size() ? 1 : 0;
}

void MarkListPair(ListItems& upper, ListItems& lower) {
  if (upper.Count() == 0 && lower.Count() == 0) return;
  Walk(upper, lower).Run();
  upper.NotifyMarksChanged();
  lower.NotifyMarksChanged();
}

}  // namespace tandrel
