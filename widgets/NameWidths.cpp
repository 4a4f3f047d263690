// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/NameWidths.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tandrel {

namespace {

// How many of the names widest by their sums are measured as drawn: shaping (kerning,
// ligatures, joined scripts) moves a width by a few pixels at most, so only near rivals of
// the widest sum can be wider when drawn.
constexpr std::size_t kDrawnCandidates = 16;

}  // namespace

NameWidths::NameWidths(const QFont& font) : font_(font), metrics_(font) {
  for (int c = 0; c < 128; ++c) ascii_[c] = metrics_.horizontalAdvance(QChar(c));
}

QString NameWidths::Shown(const std::string& caption, Platform& platform) {
  return QString::fromStdString(platform.DisplayText(caption));
}

qreal NameWidths::Advance(char32_t c) {
  if (c < 0x10000) {
    if (bmp_.empty()) bmp_.assign(0x10000, -1.0);
    qreal& advance = bmp_[c];
    if (advance < 0) advance = metrics_.horizontalAdvance(QChar(static_cast<char16_t>(c)));
    return advance;
  }
  const auto found = astral_.constFind(c);
  if (found != astral_.cend()) return *found;
  const qreal advance = metrics_.horizontalAdvance(QString::fromUcs4(&c, 1));
  astral_.insert(c, advance);
  return advance;
}

qreal NameWidths::Sum(const std::string& caption, Platform& platform) {
  // Text of the code page's single-byte range shows as those same characters in every code
  // page the program reads (UTF-8, CP932), so most names need no conversion.
  qreal sum = 0;
  bool ascii = true;
  for (const char c : caption) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      ascii = false;
      break;
    }
    sum += ascii_[byte];
  }
  if (ascii) return sum;
  sum = 0;
  const QString shown = Shown(caption, platform);
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const QChar c = shown[i];
    if (c.isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate()) {
      sum += Advance(QChar::surrogateToUcs4(c, shown[i + 1]));
      ++i;
    } else {
      sum += Advance(c.unicode());
    }
  }
  return sum;
}

NameWidths::Widest NameWidths::Measure(const ListItems& items, Platform& platform) {
  struct Candidate {
    qreal sum;
    int row;
  };
  std::array<Candidate, kDrawnCandidates> best{};
  std::size_t held = 0;
  qreal widestSum = 0;
  for (std::size_t i = 0; i < items.Count(); ++i) {
    const qreal sum = Sum(items[i].Caption, platform);
    widestSum = std::max(widestSum, sum);
    if (held == best.size() && sum <= best[held - 1].sum) continue;
    // Insert in order, widest first.
    std::size_t at = held < best.size() ? held++ : held - 1;
    while (at > 0 && best[at - 1].sum < sum) {
      best[at] = best[at - 1];
      --at;
    }
    best[at] = {sum, static_cast<int>(i)};
  }
  Widest widest;
  for (std::size_t k = 0; k < held; ++k) {
    const int row = best[k].row;
    const QString shown = Shown(items[static_cast<std::size_t>(row)].Caption, platform);
    const int drawn = static_cast<int>(std::ceil(metrics_.horizontalAdvance(shown)));
    if (widest.row < 0 || drawn > widest.drawn) {
      widest.row = row;
      widest.drawn = drawn;
    }
  }
  widest.width = std::max(widest.drawn, static_cast<int>(std::ceil(widestSum)));
  return widest;
}

}  // namespace tandrel
