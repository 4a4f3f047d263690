// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/QtMessageBox.h"

#include <QMessageBox>
#include <QPushButton>

#include "widgets/BusyCursor.h"

namespace tandrel {

// Builds a fresh box for each call from the MB_ flags, runs it until it is answered, and maps the
// clicked button back to IDOK or IDCANCEL.
int QtMessageBox::MessageBox(const std::string& text, unsigned type) {
  QMessageBox box(owner_.data());
  box.setObjectName(QStringLiteral("TandrelMessageBox"));
  box.setWindowTitle(QStringLiteral("Tandrel"));
  box.setIcon((type & MB_ICONERROR) ? QMessageBox::Critical : QMessageBox::NoIcon);
  // Keeps Qt from reading markup-like characters in a message or file name as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(text));
  box.setWindowModality(Qt::ApplicationModal);
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  QPushButton* cancel = nullptr;
  // The icon flag is removed first, so an error box with Cancel still matches MB_OKCANCEL.
  const unsigned buttons = type & ~unsigned(MB_ICONERROR);
  if (buttons == MB_OKCANCEL) {
    cancel = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);
  } else {
    box.setEscapeButton(ok);
  }
  box.setDefaultButton(ok);
  const ArrowCursorWhileAsking arrow;
  box.exec();
  if (buttons == MB_OKCANCEL) return box.clickedButton() == ok ? IDOK : IDCANCEL;
  return IDOK;
}

}  // namespace tandrel
