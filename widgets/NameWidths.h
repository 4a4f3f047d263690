// SPDX-License-Identifier: GPL-3.0-or-later
// The widest of a list's names in a font, measured once per fill. Laying out 100,000 names
// one by one takes far too long, so each name is first summed from its characters' advances
// (kept per character); the few names widest by that sum are then measured as text is drawn.
// The width found is never less than the sum for any name nor the drawn width of those few.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

#include <vector>

#include "core/ListItems.h"
#include "platform/Platform.h"

namespace tandrel {

class NameWidths {
 public:
  struct Widest {
    int row = -1;    // the entry whose name is widest (-1: no entries)
    int width = 0;   // pixels that every name fits in
    int drawn = 0;   // the drawn width of that entry's name
  };

  explicit NameWidths(const QFont& font);

  Widest Measure(const ListItems& items, Platform& platform);

  // The name as the list shows it.
  static QString Shown(const std::string& caption, Platform& platform);

 private:
  qreal Sum(const std::string& caption, Platform& platform);
  qreal Advance(char32_t c);

  QFont font_;
  QFontMetricsF metrics_;
  qreal ascii_[128];
  std::vector<qreal> bmp_;  // filled on first use; negative: not measured yet
  QHash<char32_t, qreal> astral_;
};

}  // namespace tandrel
