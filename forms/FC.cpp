#include "forms/FC.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

#include "forms/Design.h"
#include "forms/MainFrm.h"
#include "forms/QtMessageBox.h"

namespace tandrel {

TfrmFC* frmFC = nullptr;

std::unique_ptr<QPrinter> DefaultPrinter() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return nullptr;
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

namespace {

// The text's font on the printer: a size given in screen pixels becomes points, so that the
// printer's finer grid does not shrink it.
QFont PrinterFont(QFont font, const QWidget* shownOn) {
  if (font.pixelSize() > 0)
    font.setPointSizeF(font.pixelSize() * 72.0 / std::max(1, shownOn->logicalDpiY()));
  return font;
}

// Prints `text` page after page over the whole printable area of each page; lines too long
// for the page's width go on in the next line. False when the printer cannot be used.
bool PrintText(QPrinter& printer, const QString& text, const QFont& font) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QTextDocument document;
  document.documentLayout()->setPaintDevice(&printer);
  document.setDefaultFont(font);
  QTextOption option = document.defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document.setDefaultTextOption(option);
  document.setPlainText(text);
  document.setDocumentMargin(0);
  const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
  document.setPageSize(page);

  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, Qt::black);
  const int pages = document.pageCount();
  for (int i = 0; i < pages; ++i) {
    if (i > 0 && !printer.newPage()) return false;
    const QRectF slice(QPointF(0, i * page.height()), page);
    painter.save();
    painter.translate(0, -slice.top());
    painter.setClipRect(slice);
    context.clip = slice;
    document.documentLayout()->draw(&painter, context);
    painter.restore();
  }
  return painter.end() && printer.printerState() != QPrinter::Error;
}

// The result text keeps the Tab key to itself, read-only as it is: Tab and Shift+Tab neither
// leave the text nor reach the window.
class ResultText : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
          !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        return true;
      }
    }
    return QPlainTextEdit::event(event);
  }
};

}  // namespace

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

  RichEdit1 = new ResultText(this);
  RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
  RichEdit1->setAccessibleName(QStringLiteral("比較結果"));  // the title it is printed under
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
  const std::unique_ptr<QPrinter> printer = printerSource_ ? printerSource_() : nullptr;
  if (!printer) {
    Message(kNoPrinterMessage);
    return;
  }
  printer->setDocName(kPrintJobTitle);
  if (!PrintText(*printer, RichEdit1->toPlainText(), PrinterFont(RichEdit1->font(), RichEdit1)))
    Message(kPrintFailedMessage);
}

void TfrmFC::Message(const char* text) {
  // The program's message boxes belong to the main window.
  if (frmMain) {
    frmMain->MessageBoxes().MessageBox(text, MB_OK);
    return;
  }
  QtMessageBox boxes(this);
  boxes.MessageBox(text, MB_OK);
}

void TfrmFC::FormClose(QObject*) { RichEdit1->clear(); }

void TfrmFC::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button, so Escape does nothing; Enter still presses the default button.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TfrmFC::done(int result) {
  FormClose(this);
  QDialog::done(result);
}

}  // namespace tandrel
