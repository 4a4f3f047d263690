// The result window of the text comparison: the compare command's output in a read-only text,
// an OK button and a print button. It exists hidden from start-up on and takes the main
// window's font when it is made.
#pragma once

#include <QDialog>

class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace tandrel {

class TfrmFC : public QDialog {
  Q_OBJECT

 public:
  // Takes the font of the main window `frmMain` (the designed font when there is none).
  explicit TfrmFC(QWidget* parent = nullptr);

  QFrame* Panel1;
  QPushButton* Button1;
  QPushButton* Button2;
  QPlainTextEdit* RichEdit1;

  // Prints the result text (the print command).
  void Button2Click(QObject* Sender);
  // The window's close: empties the text.
  void FormClose(QObject* Sender);

 protected:
  void done(int result) override;
};

extern TfrmFC* frmFC;

}  // namespace tandrel
