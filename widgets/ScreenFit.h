// SPDX-License-Identifier: GPL-3.0-or-later
// Where a window goes when the place it is to take lies on no screen, or leaves its caption on
// none.
#pragma once

#include <QList>
#include <QRect>

namespace tandrel {

// A screen as a window placement sees it: its whole area and its work area (the whole area
// less the desktop's panels).
struct ScreenArea {
  QRect whole;
  QRect work;
};

// `outer` as it is when its caption (its top `captionHeight` rows, the whole rectangle when it
// is lower) shares a pixel with any screen; otherwise moved, at its size, onto the nearest
// screen, inside that screen's work area as far as its size allows (its top left corner first,
// so that the caption can be reached). No screens: `outer` as it is.
QRect OntoNearestScreen(const QRect& outer, const QList<ScreenArea>& screens, int captionHeight);

// The screens of the running application, the primary one first.
QList<ScreenArea> ApplicationScreens();

}  // namespace tandrel
