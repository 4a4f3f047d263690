// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>

namespace tandrel {

namespace {

// The distance between two rectangles along one axis: 0 when they overlap there. Wide
// arithmetic, since a stored rectangle may lie anywhere in the 32-bit plane.
std::int64_t Gap(std::int64_t lo1, std::int64_t hi1, std::int64_t lo2, std::int64_t hi2) {
  if (hi1 < lo2) return lo2 - hi1;
  if (hi2 < lo1) return lo1 - hi2;
  return 0;
}

std::int64_t SquaredDistance(const QRect& a, const QRect& b) {
  const std::int64_t dx = Gap(a.left(), a.right(), b.left(), b.right());
  const std::int64_t dy = Gap(a.top(), a.bottom(), b.top(), b.bottom());
  return dx * dx + dy * dy;
}

// The start of a span of `length` placed within [lo, lo + room) as near to `start` as it
// fits; a span longer than the room starts at `lo`.
int Within(int start, int length, int lo, int room) {
  if (length >= room) return lo;
  return std::clamp(start, lo, lo + room - length);
}

}  // namespace

QRect OntoNearestScreen(const QRect& outer, const QList<ScreenArea>& screens, int captionHeight) {
  if (screens.isEmpty()) return outer;
  // An empty rectangle meets nothing; its corner still says where it is.
  const QRect probe(outer.topLeft(), outer.size().expandedTo(QSize(1, 1)));
  // The caption is what the user drags the window by: a window whose caption is on no screen
  // cannot be moved back.
  const QRect caption(probe.topLeft(),
                      QSize(probe.width(), std::clamp(captionHeight, 1, probe.height())));
  for (const ScreenArea& screen : screens)
    if (screen.whole.intersects(caption)) return outer;
  const ScreenArea* nearest = &screens.front();
  std::int64_t best = SquaredDistance(probe, nearest->whole);
  for (const ScreenArea& screen : screens) {
    const std::int64_t d = SquaredDistance(probe, screen.whole);
    if (d < best) {
      best = d;
      nearest = &screen;
    }
  }
  const QRect& work = nearest->work.isValid() ? nearest->work : nearest->whole;
  return {Within(outer.left(), outer.width(), work.left(), work.width()),
          Within(outer.top(), outer.height(), work.top(), work.height()), outer.width(),
          outer.height()};
}

QList<ScreenArea> ApplicationScreens() {
  QList<ScreenArea> areas;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) areas.append({primary->geometry(), primary->availableGeometry()});
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != primary) areas.append({screen->geometry(), screen->availableGeometry()});
  return areas;
}

}  // namespace tandrel
