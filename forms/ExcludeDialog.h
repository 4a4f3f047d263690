// SPDX-License-Identifier: GPL-3.0-or-later
// The window of "除外の設定...": the name patterns that leave entries out of the folder states
// (one a line), whether what Git ignores is left out too, and for the shown pair how many
// entries each of them decides about. OK hands the settings over; Cancel changes nothing.
#pragma once

#include <QDialog>

#include <functional>

#include "core/ExcludeFilter.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;

namespace tandrel {

class ExcludeDialog : public QDialog {
  Q_OBJECT

 public:
  using Counter = std::function<ExcludeCounts(const ExcludeSettings&)>;
  ExcludeDialog(const ExcludeSettings& settings, Counter counter, QWidget* parent = nullptr);

  // The settings as the window shows them now.
  ExcludeSettings Settings() const;

  QPlainTextEdit* PatternList;
  QCheckBox* GitOption;
  QLabel* Counts;
  QDialogButtonBox* Buttons;

 private:
  void Recount();

  Counter counter_;
};

}  // namespace tandrel
