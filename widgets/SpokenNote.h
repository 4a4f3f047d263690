// SPDX-License-Identifier: GPL-3.0-or-later
// A note no one sees that a screen reader speaks when the window says it: a notification
// (shown for a moment, named by its words). It tells what a change made when no control's own
// state says it, e.g. the new totals after a row is left out.
#pragma once

#include <QWidget>

namespace tandrel {

class SpokenNote : public QWidget {
  Q_OBJECT

 public:
  explicit SpokenNote(QWidget* parent);

  // Has a screen reader speak `words` now.
  void Say(const QString& words);
};

}  // namespace tandrel
