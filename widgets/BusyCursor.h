// SPDX-License-Identifier: GPL-3.0-or-later
// The busy cursor over the program's windows while a listing or a comparison runs on the
// user-interface thread, where the window takes no input; a message box shown meanwhile gets
// the ordinary arrow back (ArrowCursorWhileAsking).
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace tandrel {

class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

class ArrowCursorWhileAsking {
 public:
  ArrowCursorWhileAsking() : busy_(QGuiApplication::overrideCursor() != nullptr) {
    if (busy_) QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  }
  ~ArrowCursorWhileAsking() {
    if (busy_) QGuiApplication::restoreOverrideCursor();
  }
  ArrowCursorWhileAsking(const ArrowCursorWhileAsking&) = delete;
  ArrowCursorWhileAsking& operator=(const ArrowCursorWhileAsking&) = delete;

 private:
  bool busy_;
};

}  // namespace tandrel
