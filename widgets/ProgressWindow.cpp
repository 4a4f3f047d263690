// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ProgressWindow.h"

namespace tandrel {

// Builds a QProgressDialog that both its parent `owner` and the returned pointer would delete, so
// the pointer must let it go before the owner is destroyed.
std::unique_ptr<QProgressDialog> MakeProgressWindow(QWidget* owner, const char* objectName) {
  auto window = std::make_unique<QProgressDialog>(owner);
  window->setObjectName(QLatin1String(objectName));
  window->setWindowTitle(QStringLiteral("Tandrel"));
  window->setWindowModality(Qt::WindowModal);
  window->setAutoReset(false);
  window->setAutoClose(false);
  window->setMinimumDuration(0);
  return window;
}

}  // namespace tandrel
