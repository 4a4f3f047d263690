// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/Design.h"

namespace tandrel {

// Builds the window fonts: the standard face is sized in points, others by a designed pixel height
// through Scaled(), so 20 becomes 16.
QFont DesignFont() {
  QFont font(kDesignFontFace, kDesignFontPoints);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont DesignFontOfHeight(const QString& face, int designHeight, QFont::StyleHint hint) {
  QFont font(face);
  font.setStyleHint(hint);
  font.setPixelSize(Scaled(designHeight));
  return font;
}

}  // namespace tandrel
