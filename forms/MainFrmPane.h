// SPDX-License-Identifier: GPL-3.0-or-later
// Where the file menu of a list opens on the screen.
#pragma once

#include <QPoint>

namespace tandrel {

// The parts the menu's screen point is summed from.
struct PopupSums {
  QPoint window;          // the main window's outer frame on the screen
  QPoint list;            // the list's position inside its pane panel
  QPoint pointer;         // the pointer in the list's client coordinates
  int panelTop = 0;       // lower list: its pane panel's top in the window's client area
  int toolBarHeight = 0;  // lower list: the tool bar's height, whether shown or hidden
};

// Upper list: window + list + pointer. Lower list: the same plus the pane panel's top, less the
// tool bar's height. The frame, the caption, the menu bar and the panels' borders are left
// out, so the menu opens a little above and to the left of the pointer.
constexpr QPoint PopupMenuPoint(const PopupSums& sums, bool lowerList) {
  const int x = sums.window.x() + sums.list.x() + sums.pointer.x();
  int y = sums.window.y() + sums.list.y() + sums.pointer.y();
  if (lowerList) y += sums.panelTop - sums.toolBarHeight;
  return {x, y};
}

}  // namespace tandrel
