// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/FC.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "widgets/Design.h"
#include "forms/MainFrm.h"
#include "forms/QtMessageBox.h"
#include "platform/Platform.h"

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
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(RichEdit1, 1);

  setTabOrder(Button1, Button2);
  setTabOrder(Button2, RichEdit1);

  // The main window holds the font restored from the settings by now.
  if (frmMain) setFont(frmMain->font());
}

namespace {

std::size_t CountLines(const std::string& bytes, std::size_t from, std::size_t to) {
  const std::size_t ends =
      static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
  return ends + (to > from && bytes[to - 1] != '\n' ? 1 : 0);
}

QString Grouped(std::size_t number) {
  return QLocale(QLocale::Japanese).toString(static_cast<qulonglong>(number));
}

}  // namespace

void TfrmFC::ShowResult(Platform& platform, std::string output) {
  QString note;
  const std::size_t limit = std::max<std::size_t>(1, shownOutputLimit_);
  if (output.size() > limit) {
    // Whole lines up to the limit; a single line longer than that is cut between characters.
    std::size_t cut = output.rfind('\n', limit - 1);
    if (cut != std::string::npos) {
      ++cut;
    } else {
      cut = 0;
      while (cut < limit) {
        const std::size_t length = std::max<std::size_t>(1, platform.CharLength(output, cut));
        if (cut + length > limit) break;
        cut += length;
      }
    }
    note = QString::fromUtf8(kOutputCutFormat)
               .arg(Grouped(cut), Grouped(CountLines(output, 0, cut)),
                    Grouped(output.size() - cut), Grouped(CountLines(output, cut, output.size())));
    output.resize(cut);
    output.shrink_to_fit();
  }
  QString text = QString::fromStdString(platform.CommandOutputText(std::exchange(output, {})));
  text.replace(QChar(u'\0'), QChar(kZeroByteMark));
  if (!note.isEmpty()) {
    // Above the text, where it is seen at once, and again where the part ends.
    if (!text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    text += note;
    text.prepend(note + QLatin1Char('\n'));
  }
  // The whole output in one addition, to a text emptied when the window last closed.
  RichEdit1->appendPlainText(text);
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
