// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the program's name and version, and what the pictures of the file lists mean.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace tandrel {

class TImage;

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);

  QFrame* Panel1;
  TImage* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* Notice;
  QPushButton* OKButton;
  QLabel* Label1;
  TImage* Image1;
  QLabel* Label2;
  TImage* Image3;
  QLabel* Label3;
  TImage* Image5;
  QLabel* Label4;
  TImage* Image7;
  QLabel* Label5;

 protected:
  void showEvent(QShowEvent* event) override;
};

extern TfrmAbout* frmAbout;

}  // namespace tandrel
