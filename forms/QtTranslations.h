// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own words in the program's boxes (the standard buttons OK, Cancel, Yes, No and the
// like) from Qt's translations: in the user's language where Qt has it, else in Japanese, the
// language of the program's own texts.
#pragma once

#include <QLocale>
#include <QString>

namespace tandrel {

// Installs Qt's translation for `locale` (or Japanese) into the application; returns the name
// of the translation loaded ("ja", "de"...), empty when none could be (the buttons stay in
// English).
QString InstallQtTranslations(const QLocale& locale = QLocale());

}  // namespace tandrel
