// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the compare command's window tests: a click on a list entry as the user makes it
// before opening the context menu, and the command run with its result window looked at and
// closed.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "forms/FC.h"
#include "forms/MainFrm.h"

namespace tandrel::test {

// While it lives, every modal window that opens is looked at by `look` and then closed: the
// result window with its OK button, any other but the compare's progress with its close box.
// `opened` counts them.
class ModalWatch {
 public:
  explicit ModalWatch(std::function<void(QWidget* dialog)> look = {});
  ModalWatch(const ModalWatch&) = delete;
  ModalWatch& operator=(const ModalWatch&) = delete;

  int opened = 0;

 private:
  std::function<void(QWidget*)> look_;
  QTimer timer_;
  bool busy_ = false;
};

// Clicks the entry called `name` in `list` with the left button. True when the list then
// has it selected and holds the focus.
bool ClickEntry(TfrmMain& main, TListView* list, const std::string& name);

// Runs the context menu's compare command. Returns the text the result window showed, or
// nothing when it did not open; `whileOpen` runs while it is open.
std::optional<QString> RunCompareCommand(TfrmMain& main, TfrmFC& fc,
                                         const std::function<void()>& whileOpen = {});

}  // namespace tandrel::test
