// SPDX-License-Identifier: GPL-3.0-or-later
// A tool-bar button that shows a list's view style: a check button that a press of any kind
// (the mouse, or a screen reader's "press" or "toggle") passes through its click, so that the
// program's handler of the click always decides which button stays down and which view shows.
#pragma once

#include <QToolButton>

namespace tandrel {

class ViewStyleButton : public QToolButton {
  Q_OBJECT

 public:
  explicit ViewStyleButton(QWidget* parent = nullptr);
};

}  // namespace tandrel
