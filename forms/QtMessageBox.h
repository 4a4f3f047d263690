// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message boxes shown with Qt: caption "Tandrel", no icon (the error icon for
// MB_ICONERROR), OK alone or OK and Cancel with OK the default, modal over the owner window.
#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/MessageBox.h"

namespace tandrel {

class QtMessageBox : public MessageBoxService {
 public:
  explicit QtMessageBox(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }
  QWidget* Owner() const { return owner_; }

  // `text` is UTF-8. Returns IDOK, or IDCANCEL for Cancel, Escape or the close box.
  int MessageBox(const std::string& text, unsigned type) override;

 private:
  QPointer<QWidget> owner_;
};

}  // namespace tandrel
