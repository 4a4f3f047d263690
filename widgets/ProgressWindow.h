// SPDX-License-Identifier: GPL-3.0-or-later
// The small window a command shows once it has run longer than a moment: owned by and modal to
// the main window, with the program's name as its title and Cancel. It stays open, at whatever
// value it was given, until the command closes it.
#pragma once

#include <QProgressDialog>
#include <QWidget>

#include <memory>

namespace tandrel {

// A progress window of `owner` named `objectName` (for the tests to find it), shown as soon as
// show() is called; the caller sets its range and label.
std::unique_ptr<QProgressDialog> MakeProgressWindow(QWidget* owner, const char* objectName);

}  // namespace tandrel
