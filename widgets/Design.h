// SPDX-License-Identifier: GPL-3.0-or-later
// Sizes of the window designs. The windows were drawn at 120 pixels per inch; they are built
// in Qt's logical pixels (96 per inch), so every designed size and position goes through
// Scaled() when a window is built. Sizes read back from the windows or stored in the settings
// are logical pixels already and are used as they are.
#pragma once

#include <QFont>
#include <QString>

namespace tandrel {

constexpr int kDesignPixelsPerInch = 120;
constexpr int kLogicalPixelsPerInch = 96;

// A designed length in logical pixels, rounded to the nearest pixel (halves away from zero).
constexpr int Scaled(int designPixels) {
  const int n = designPixels * kLogicalPixelsPerInch;
  const int half = kDesignPixelsPerInch / 2;
  return n >= 0 ? (n + half) / kDesignPixelsPerInch : -((-n + half) / kDesignPixelsPerInch);
}

// The face and size the main window and the About box were designed with.
inline const QString kDesignFontFace = QStringLiteral("ＭＳ Ｐゴシック");
constexpr int kDesignFontPoints = 9;
QFont DesignFont();

// A face given by its character height in design pixels (as the legend labels of the About
// box are), with a generic fallback for machines that lack the face.
QFont DesignFontOfHeight(const QString& face, int designHeight, QFont::StyleHint hint);

}  // namespace tandrel
