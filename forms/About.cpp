// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/About.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "widgets/Design.h"
#include "widgets/MarkTexts.h"
#include "widgets/PictureBox.h"

namespace tandrel {

TfrmAbout* frmAbout = nullptr;

namespace {

// Places a label at a position in design units, run through Scaled, and leaves its size open: the
// constructor calls adjustSize or resize once the font is final. Plain text keeps characters such
// as '<' from being read as markup.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int designX,
                  int designY) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->move(Scaled(designX), Scaled(designY));
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// Children are placed by hand with no layout, so the fixed size and the positions must be changed
// together. Widgets made with Panel1 as parent count from the panel's corner: the icon at 10,10 in
// a panel at 10,14 lies at design position 20,24 of the window.
TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
  setFont(DesignFont());
  setFixedSize(Scaled(470), Scaled(374));
  setSizeGripEnabled(false);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setLineWidth(1);
  Panel1->setGeometry(Scaled(10), Scaled(14), Scaled(303), Scaled(115));

  ProgramIcon = new TImage(Picture::Handshake, 0, Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setAccessibleName(QStringLiteral("Tandrel"));
  ProgramIcon->setGeometry(Scaled(10), Scaled(10), Scaled(39), Scaled(39));

  ProductName = MakeLabel(Panel1, "ProductName", QStringLiteral("Tandrel"), 78, 20);
  Version = MakeLabel(Panel1, "Version", QStringLiteral("Version 1.0"), 158, 46);
  Notice = MakeLabel(Panel1, "Notice", QStringLiteral("Copyright (C) Quorrin"), 70, 73);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(Scaled(368), Scaled(23), Scaled(81), Scaled(32));
  OKButton->setDefault(true);
  OKButton->setAutoDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  const QString mincho = QStringLiteral("ＭＳ 明朝");
  Label1 = MakeLabel(this, "Label1", QStringLiteral("アイコンの説明"), 40, 160);
  Label1->resize(Scaled(141), Scaled(25));
  QFont heading = DesignFontOfHeight(mincho, 17, QFont::Serif);
  heading.setBold(true);
  heading.setItalic(true);
  heading.setUnderline(true);
  Label1->setFont(heading);

  QFont legend = DesignFontOfHeight(mincho, 17, QFont::Serif);
  legend.setBold(true);
  // One legend line: a picture and its text. The double pointers name the members that the loop
  // below fills with the widgets it makes.
  struct Row {
    TImage** image;
    const char* imageName;
    Picture picture;
    int imageY;
    QLabel** label;
    const char* labelName;
    const char* text;
    int labelY;
  };
  // The row alone pairs a picture with its text, since the member numbers do not match: Image1
  // goes with Label2. MarkText's number must fit the Picture in the same row.
  const Row rows[] = {
      {&Image1, "Image1", Picture::MarkSame, 184, &Label2, "Label2", MarkText(1), 193},
      {&Image3, "Image3", Picture::MarkNewer, 233, &Label3, "Label3", MarkText(2), 240},
      {&Image5, "Image5", Picture::MarkNoNamesake, 280, &Label4, "Label4", MarkText(3), 288},
      {&Image7, "Image7", Picture::MarkOlder, 328, &Label5, "Label5", MarkText(4), 336},
  };
  for (const Row& row : rows) {
    auto* image = new TImage(row.picture, 16, this);
    image->setObjectName(QLatin1String(row.imageName));
    image->setAccessibleName(QString::fromUtf8(row.text));  // a screen reader tells the mark
    image->setGeometry(Scaled(40), Scaled(row.imageY), Scaled(40), Scaled(40));
    *row.image = image;
    QLabel* label = MakeLabel(this, row.labelName, QString::fromUtf8(row.text), 93, row.labelY);
    label->setFont(legend);
    *row.label = label;
  }
  // Runs after the loop because setFont changes the room the legend texts need. Label1 is left
  // out, as it has a size of its own.
  for (QLabel* label : {ProductName, Version, Notice, Label2, Label3, Label4, Label5})
    label->adjustSize();
}

// Runs at each showing, so a reopened box has its focus on OK again and is centred again, even if
// the user had moved it.
void TfrmAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  OKButton->setFocus(Qt::OtherFocusReason);
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  const QRect frame = frameGeometry();
  // The frame's size counts, title bar included. Adding the area's origin keeps the box on its own
  // screen: with a screen 1920 wide starting at x = 1920 and a frame 480 wide, x is 1920 + 720 =
  // 2640.
  move(area.x() + (area.width() - frame.width()) / 2,
       area.y() + (area.height() - frame.height()) / 2);
}

}  // namespace tandrel
