// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tandrel {

namespace {

// The one translator of the application; replaced when installed again.
QTranslator* installed = nullptr;

}  // namespace

QString InstallQtTranslations(const QLocale& locale) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
  // A language Qt's words are not translated into (English too) falls back to Japanese, so a
  // box's buttons read as its text does.
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
      !translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), folder))
    return {};
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
  }
  installed = translator.release();
  QCoreApplication::installTranslator(installed);
  return installed->language();
}

}  // namespace tandrel
