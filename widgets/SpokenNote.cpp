// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/SpokenNote.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace tandrel {

namespace {

// Gives assistive tools a zero-sized widget with the notification role: the constructor registers
// this factory with Qt, and Say hides, renames and shows the widget.
QAccessibleInterface* SpokenNoteFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("tandrel::SpokenNote"))
    if (auto* note = qobject_cast<SpokenNote*>(object))
      return new QAccessibleWidget(note, QAccessible::Notification);
  return nullptr;
}

}  // namespace

SpokenNote::SpokenNote(QWidget* parent) : QWidget(parent) {
  // A static initializer runs once, so further notes do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(SpokenNoteFactory);
    return true;
  }();
  (void)installed;
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(0, 0);
  hide();
}

void SpokenNote::Say(const QString& words) {
  // A screen reader speaks a notification as it comes into view.
  hide();
  // Set while hidden, so the show that follows already carries the new words.
  setAccessibleName(words);
  show();
}

}  // namespace tandrel
