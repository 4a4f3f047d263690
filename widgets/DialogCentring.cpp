// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/DialogCentring.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace tandrel {

namespace {

QRect FrameOf(const QWidget* window) {
  return window->windowHandle() ? window->windowHandle()->frameGeometry() : window->frameGeometry();
}

// Where the frame of `dialog` goes: centred on its owner's frame, and whole on the owner's
// screen where it fits.
QPoint CentredPlace(const QWidget* dialog, const QWidget* owner) {
  const QRect frame = FrameOf(dialog);
  const QRect on = FrameOf(owner);
  QPoint place = on.center() - QPoint(frame.width() / 2, frame.height() / 2);
  if (const QScreen* screen = owner->screen()) {
    const QRect room = screen->availableGeometry();
    if (frame.width() <= room.width())
      place.setX(std::clamp(place.x(), room.left(), room.right() - frame.width() + 1));
    if (frame.height() <= room.height())
      place.setY(std::clamp(place.y(), room.top(), room.bottom() - frame.height() + 1));
  }
  return place;
}

class Centring : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Every object's events pass here: a dialog being shown is marked on its window, and the
  // window's first exposure after that places it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog && dialog->isWindow() && dialog->parentWidget() && dialog->windowHandle())
        dialog->windowHandle()->setProperty(kDialog, QVariant::fromValue<QObject*>(dialog));
    } else if (event->type() == QEvent::Expose) {
      auto* window = qobject_cast<QWindow*>(watched);
      if (!window || !window->isExposed()) return false;
      const QVariant marked = window->property(kDialog);
      if (!marked.isValid()) return false;
      window->setProperty(kDialog, QVariant());
      const QPointer<QWidget> dialog = qobject_cast<QWidget*>(marked.value<QObject*>());
      if (dialog && dialog->isVisible() && !dialog->testAttribute(Qt::WA_Moved))
        window->setFramePosition(CentredPlace(dialog, dialog->parentWidget()->window()));
    }
    return false;
  }

 private:
  static constexpr const char* kDialog = "tandrelCentredDialog";
};

}  // namespace

void CentreDialogsOnTheirOwners() {
  static const bool installed = [] {
    // A Wayland compositor places the windows itself, by their transient parent.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
    qApp->installEventFilter(new Centring(qApp));
    return true;
  }();
  (void)installed;
}

}  // namespace tandrel
