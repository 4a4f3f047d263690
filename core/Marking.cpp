#include "core/Marking.h"

#include <algorithm>

namespace tandrel {

namespace {

unsigned Fold(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 'a' && b <= 'z' ? b - 0x20u : b;
}

// Time texts all have one form with the digits in the same places, so their byte order is
// their order as times, and the same as the locale's comparison of them.
int CompareTimeTexts(const std::string& upper, const std::string& lower) {
  const int c = upper.compare(lower);
  return (c > 0) - (c < 0);
}

std::size_t FirstFile(const ListItems& items) {
  std::size_t i = 0;
  while (i < items.Count() && items[i].Data == ekFolder) ++i;
  return i;
}

}  // namespace

int CompareNames(const std::string& upper, const std::string& lower) {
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
  const std::size_t upperCount = upper.Count();
  const std::size_t lowerCount = lower.Count();
  if (upperCount == 0 && lowerCount == 0) return;

  std::size_t i = FirstFile(upper);
  std::size_t j = FirstFile(lower);
  while (i < upperCount && j < lowerCount) {
    const int byName = CompareNames(upper[i].Caption, lower[j].Caption);
    if (byName < 0) {
      upper.SetImageIndex(i++, cmNoNamesake);
    } else if (byName > 0) {
      lower.SetImageIndex(j++, cmNoNamesake);
    } else {
      switch (CompareTimeTexts(upper[i].SubItem1, lower[j].SubItem1)) {
        case -1:
          upper.SetImageIndex(i, cmOlder);
          lower.SetImageIndex(j, cmNewer);
          break;
        case 0:
          upper.SetImageIndex(i, cmSame);
          lower.SetImageIndex(j, cmSame);
          break;
        case 1:
          upper.SetImageIndex(i, cmNewer);
          lower.SetImageIndex(j, cmOlder);
          break;
        default:
          break;
      }
      ++i;
      ++j;
    }
  }
  for (; i < upperCount; ++i) upper.SetImageIndex(i, cmNoNamesake);
  for (; j < lowerCount; ++j) lower.SetImageIndex(j, cmNoNamesake);

  upper.NotifyMarksChanged();
  lower.NotifyMarksChanged();
}

}  // namespace tandrel
