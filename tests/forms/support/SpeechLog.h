// SPDX-License-Identifier: GPL-3.0-or-later
// What Orca would have said, read from its debug log (tests/forms/under-screen-reader.sh starts
// Orca with speech off and that log on, and names the log in TANDREL_ORCA_LOG).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

namespace tandrel::test {

// How long Orca may take to answer an event: it answers at its own pace, slowly on a busy
// machine. Every check waits for the words it checks, up to this deadline.
inline constexpr int kDeadline = 60000;

// Orca's debug log, read on from where the last reading ended.
class SpeechLog {
 public:
  explicit SpeechLog(const QString& path) : file_(path) {}
  bool Open() { return file_.open(QIODevice::ReadOnly); }
  // Skips what has been said so far.
  void SkipAll() {
    (void)TakeNew();
    said_.clear();
  }
  // What Orca has said since the last Skip, as it would speak it, one utterance a line.
  const QStringList& Said() {
    // SPEECH OUTPUT: 'the words' and the voice they are said in.
    static const QRegularExpression utterance(QStringLiteral("SPEECH OUTPUT: '(.*?)'(?:\\{| |$)"));
    for (const QString& line : TakeNew().split(QLatin1Char('\n'))) {
      const QRegularExpressionMatch match = utterance.match(line);
      if (match.hasMatch()) said_ << match.captured(1);
    }
    return said_;
  }
  // Waits until Orca has said something that `wanted` accepts; false after the deadline.
  bool WaitFor(const std::function<bool(const QString& said)>& wanted) {
    return QTest::qWaitFor(
        [&] {
          for (const QString& said : Said())
            if (wanted(said)) return true;
          return false;
        },
        kDeadline);
  }

 private:
  QString TakeNew() {
    const QByteArray bytes = file_.readAll();
    pending_ += bytes;
    // Only whole lines: Orca may be writing the last one.
    const qsizetype end = pending_.lastIndexOf('\n');
    if (end < 0) return {};
    // The log comes through a terminal, whose lines end in a carriage return too.
    const QString lines = QString::fromUtf8(pending_.left(end)).remove(QLatin1Char('\r'));
    pending_.remove(0, end + 1);
    return lines;
  }

  QFile file_;
  QByteArray pending_;
  QStringList said_;
};

}  // namespace tandrel::test
