// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes of the program: caption "Tandrel", no icon, OK or OK and Cancel; the error box
// of a failed start carries the error icon.
#pragma once

#include <string>

namespace tandrel {

enum : unsigned { MB_OK = 0, MB_OKCANCEL = 1, MB_ICONERROR = 0x10 };
enum : int { IDOK = 1, IDCANCEL = 2 };

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // Shows `text` (UTF-8) modally and returns IDOK or IDCANCEL (Cancel, Escape or the close box).
  virtual int MessageBox(const std::string& text, unsigned type) = 0;
};

}  // namespace tandrel
