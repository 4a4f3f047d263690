// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/ExcludeDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tandrel {

// Fills the widgets from the settings first and connects their signals last, so that filling them
// sets off no count. The one Recount at the end then shows the first numbers.
ExcludeDialog::ExcludeDialog(const ExcludeSettings& settings, Counter counter, QWidget* parent)
    : QDialog(parent), counter_(std::move(counter)) {
  setObjectName(QStringLiteral("ExcludeDialog"));
  setWindowTitle(QStringLiteral("除外の設定"));
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(
      QStringLiteral("フォルダの状態から除く名前のパターン（1行に1つ．末尾の\\はフォルダだけ，"
                     "途中の\\は比べるフォルダからのパス，先頭の!は除外を戻す）："),
      this);
  heading->setWordWrap(true);
  layout->addWidget(heading);

  PatternList = new QPlainTextEdit(this);
  PatternList->setObjectName(QStringLiteral("PatternList"));
  PatternList->setAccessibleName(QStringLiteral("除外するパターン"));
  QStringList lines;
  for (const std::string& pattern : settings.Patterns) lines << QString::fromStdString(pattern);
  PatternList->setPlainText(lines.join(QLatin1Char('\n')));
  heading->setBuddy(PatternList);
  layout->addWidget(PatternList);

  GitOption = new QCheckBox(QStringLiteral("Gitが無視するものも除く(&G)"), this);
  GitOption->setObjectName(QStringLiteral("GitOption"));
  GitOption->setChecked(settings.Git);
  layout->addWidget(GitOption);

  Counts = new QLabel(this);
  Counts->setObjectName(QStringLiteral("Counts"));
  Counts->setWordWrap(true);
  // The counts repeat patterns as the user typed them, so they must not be read as markup.
  Counts->setTextFormat(Qt::PlainText);
  layout->addWidget(Counts);

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->setObjectName(QStringLiteral("Buttons"));
  layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Each edit of the text counts anew at once, on the window's own thread, so a slow counter would
  // hold up typing.
  connect(PatternList, &QPlainTextEdit::textChanged, this, [this] { Recount(); });
  connect(GitOption, &QCheckBox::toggled, this, [this] { Recount(); });
  Recount();
}

// Reads the widgets at each call and keeps no copy, so Recount and the caller get what is on the
// screen at that moment.
ExcludeSettings ExcludeDialog::Settings() const {
  ExcludeSettings settings;
  // One pattern a line; a ';' also separates, as in the stored value.
  const std::string text = PatternList->toPlainText().toStdString();
  std::string joined = text;
  // Lines "*.obj" and "*.tmp" become "*.obj;*.tmp" for SplitPatterns. Going byte by byte cannot
  // damage a character, since in UTF-8 a line feed is never part of a longer one.
  for (char& c : joined)
    if (c == '\n') c = ';';
  settings.Patterns = SplitPatterns(joined);
  settings.Git = GitOption->isChecked();
  return settings;
}

// Without a counter the label stays empty. The counter gets the same settings the lines are built
// from, because its numbers are matched to the patterns by position alone.
void ExcludeDialog::Recount() {
  if (!counter_) return;
  const ExcludeSettings settings = Settings();
  const ExcludeCounts counts = counter_(settings);
  QStringList lines{QStringLiteral("表示中のフォルダで除かれる項目：")};
  // Stops at the shorter list, so a counter that returns fewer numbers than there are patterns is
  // not read past its end.
  for (std::size_t k = 0; k < settings.Patterns.size() && k < counts.Patterns.size(); ++k) {
    const QString pattern = QString::fromStdString(settings.Patterns[k]);
    // A pattern with a leading '!' brings entries back, so its number is worded as restored
    // entries.
    lines << (pattern.startsWith(QLatin1Char('!'))
                  ? QStringLiteral("%1：%2項目を戻す").arg(pattern).arg(counts.Patterns[k])
                  : QStringLiteral("%1：%2項目").arg(pattern).arg(counts.Patterns[k]));
  }
  if (settings.Git) lines << QStringLiteral("Git：%1項目").arg(counts.Git);
  // Only the heading is there: no pattern was listed and the Git option is off.
  if (lines.size() == 1) lines << QStringLiteral("なし");
  Counts->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace tandrel
