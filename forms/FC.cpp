#include "forms/FC.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/Design.h"
#include "forms/MainFrm.h"

namespace tandrel {

TfrmFC* frmFC = nullptr;

TfrmFC::TfrmFC(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint) {
  setObjectName(QStringLiteral("frmFC"));
  setWindowTitle(QStringLiteral("ファイルの比較結果"));
  setFont(DesignFont());
  move(Scaled(313), Scaled(188));
  resize(Scaled(559), Scaled(358));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(1);
  Panel1->setFixedHeight(Scaled(49));
  layout->addWidget(Panel1);

  Button1 = new QPushButton(QStringLiteral("O   K"), Panel1);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(Scaled(40), Scaled(8), Scaled(73), Scaled(33));
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  Button2 = new QPushButton(QStringLiteral("印  刷"), Panel1);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(Scaled(160), Scaled(8), Scaled(73), Scaled(33));
  Button2->setAutoDefault(false);
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });

  RichEdit1 = new QPlainTextEdit(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setReadOnly(true);
  RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit1->setWordWrapMode(QTextOption::NoWrap);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setTabChangesFocus(false);
  RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  layout->addWidget(RichEdit1, 1);

  setTabOrder(Button1, Button2);
  setTabOrder(Button2, RichEdit1);

  // The main window holds the font restored from the settings by now.
  if (frmMain) setFont(frmMain->font());
}

void TfrmFC::Button2Click(QObject*) {
  // Printing the result is added with the comparison command.
}

void TfrmFC::FormClose(QObject*) { RichEdit1->clear(); }

void TfrmFC::done(int result) {
  FormClose(this);
  QDialog::done(result);
}

}  // namespace tandrel
