// SPDX-License-Identifier: GPL-3.0-or-later
// The result window of the text comparison: the compare command's output in a read-only text
// that keeps the Tab key, an OK button and a print button, and no cancel button. It exists hidden from start-up on and takes the main
// window's font when it is made.
#pragma once

#include <QDialog>
#include <QPrinter>

#include "widgets/ResultText.h"

#include <functional>
#include <memory>
#include <string>

class QFrame;
class QKeyEvent;
class QPushButton;

namespace tandrel {

class Platform;

inline constexpr const char* kNoPrinterMessage = "プリンタが見つからないため，印刷できません．";
inline constexpr const char* kPrintFailedMessage = "印刷できませんでした．";
// Outputs longer than this many bytes are shown in part: the window could not usefully show more.
inline constexpr std::size_t kShownOutputLimit = 50u * 1024 * 1024;
// The line before and after a part of the output: how much was shown and how much was left out.
inline constexpr const char* kOutputCutFormat =
    "（比較結果が大きすぎるため，最初の %1 バイト（%2 行）だけを表示しています．"
    "残りの %3 バイト（%4 行）は表示していません．）";
// How a zero byte of the output is drawn and printed: the picture of NUL (U+2400), so that it is
// seen and the text goes on past it.
inline constexpr char16_t kZeroByteMark = u'\u2400';
// The title of the print job.
inline const QString kPrintJobTitle = QStringLiteral("比較結果");

// The desktop's default printer, ready for one job; nothing when the machine has no printer.
std::unique_ptr<QPrinter> DefaultPrinter();

class TfrmFC : public QDialog {
  Q_OBJECT

 public:
  // Takes the font of the main window `frmMain` (the designed font when there is none).
  explicit TfrmFC(QWidget* parent = nullptr);

  QFrame* Panel1;
  QPushButton* Button1;
  QPushButton* Button2;
  ResultText* RichEdit1;

  // The printer of one print job, or nothing when there is no printer to print on.
  using PrinterSource = std::function<std::unique_ptr<QPrinter>()>;

  // Puts the compare command's output (bytes in the system's code page) into the text, up to
  // the limit (whole lines) followed by a note of what was left out, each zero byte drawn as
  // kZeroByteMark. The output
  // is given up on the way, so that the window holds the only copy of the text.
  void ShowResult(Platform& platform, std::string output);
  // The limit of ShowResult (kShownOutputLimit unless set).
  void SetShownOutputLimit(std::size_t bytes) { shownOutputLimit_ = bytes; }

  // Prints the whole result text as one job on the printer, without a print dialog; says so
  // in a message box when there is no printer.
  void Button2Click(QObject* Sender);
  // Where the print command prints (DefaultPrinter unless set).
  void SetPrinterSource(PrinterSource source) { printerSource_ = std::move(source); }
  // The window's close: empties the text.
  void FormClose(QObject* Sender);

 protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Message(const char* text);

  PrinterSource printerSource_ = DefaultPrinter;
  std::size_t shownOutputLimit_ = kShownOutputLimit;
};

extern TfrmFC* frmFC;

}  // namespace tandrel
