// SPDX-License-Identifier: GPL-3.0-or-later
// The result window's print command: the whole text as one job titled 比較結果 on every page
// it needs, and a message instead when there is nothing to print on.
#include <QDir>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

// A printer that writes a PDF file, with no margins of its own.
std::unique_ptr<QPrinter> PdfPrinter(const QString& path) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  return printer;
}

// Runs a poppler tool on `pdf`; its standard output.
QString Poppler(const QString& tool, QStringList arguments) {
  QProcess process;
  process.start(tool, arguments);
  if (!process.waitForFinished(60'000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString InfoField(const QString& info, const QString& field) {
  const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                QRegularExpression::MultilineOption);
  return line.match(info).captured(1).trimmed();
}

// The characters of `text` without blanks and line ends; ligatures the font drew (ﬁ) count as
// their letters.
QString WithoutBlanks(const QString& text) {
  return text.normalized(QString::NormalizationForm_KC)
      .remove(QRegularExpression(QStringLiteral("\\s")));
}

}  // namespace

class ComparePrintTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void printsTheWholeTextAsOneTitledJob();
  void nothingToPrintOnIsReported_data();
  void nothingToPrintOnIsReported();
};

void ComparePrintTest::initTestCase() {
  if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
      QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
    QFAIL("pdfinfo and pdftotext (poppler-utils) are needed: run scripts/setup.sh");
}

void ComparePrintTest::printsTheWholeTextAsOneTitledJob() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString pdf = folder.filePath(QStringLiteral("result.pdf"));
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmFC& fc = program.FC();

  QString text;
  for (int i = 1; i <= 240; ++i)
    text += QStringLiteral("-line %1 of the upper file\n+line %1 of the lower file\n").arg(i);
  // A line wider than the page goes on in the next printed line.
  text += QStringLiteral("wide ") + QString(400, QLatin1Char('w')) + QStringLiteral(" end\n");
  fc.RichEdit1->appendPlainText(text);
  int printers = 0;
  fc.SetPrinterSource([&] {
    ++printers;
    return PdfPrinter(pdf);
  });
  QString afterPrinting;
  WhenModal([&](QWidget*) {
    QTest::mouseClick(fc.Button2, Qt::LeftButton);
    afterPrinting = fc.RichEdit1->toPlainText();
    QTest::mouseClick(fc.Button1, Qt::LeftButton);
  });
  fc.exec();

  QCOMPARE(printers, 1);
  QVERIFY(program.messageBoxes.shown.empty());
  QCOMPARE(afterPrinting, text);  // printing leaves the text as it is
  const QString info = Poppler(QStringLiteral("pdfinfo"), {pdf});
  QCOMPARE(InfoField(info, QStringLiteral("Title")), QStringLiteral("比較結果"));
  const int pages = InfoField(info, QStringLiteral("Pages")).toInt();
  QVERIFY2(pages >= 5, qPrintable(info));

  // Every page has its part of the text; together they hold all of it, in order, once, and
  // nothing else (no page numbers, no headers).
  QString printed;
  for (int page = 1; page <= pages; ++page) {
    const QString part = Poppler(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                  QString::number(page), pdf, QStringLiteral("-")});
    QVERIFY2(!WithoutBlanks(part).isEmpty(), qPrintable(QStringLiteral("page %1").arg(page)));
    printed += part;
  }
  QCOMPARE(WithoutBlanks(printed), WithoutBlanks(text));

  // The text starts at the top of the printable area, not below a margin of its own.
  const QString boxes =
      Poppler(QStringLiteral("pdftotext"),
              {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
               QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")});
  const QRegularExpressionMatch first =
      QRegularExpression(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\""))
          .match(boxes);
  QVERIFY2(first.hasMatch(), qPrintable(boxes.left(2000)));
  QVERIFY2(first.captured(1).toDouble() < 10.0, qPrintable(first.captured(0)));
  QVERIFY2(first.captured(2).toDouble() < 10.0, qPrintable(first.captured(0)));
}

void ComparePrintTest::nothingToPrintOnIsReported_data() {
  QTest::addColumn<QString>("printer");
  QTest::addColumn<QString>("message");
  QTest::newRow("no printer") << "none"
                              << QStringLiteral("プリンタが見つからないため，印刷できません．");
  QTest::newRow("the desktop's default printer, on a machine without one")
      << "default" << QStringLiteral("プリンタが見つからないため，印刷できません．");
  QTest::newRow("a printer that cannot be opened")
      << "unwritable" << QStringLiteral("印刷できませんでした．");
}

void ComparePrintTest::nothingToPrintOnIsReported() {
  QFETCH(QString, printer);
  QFETCH(QString, message);
  if (printer == "default" && !QPrinterInfo::defaultPrinter().isNull())
    QSKIP("this machine has a default printer");
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString missing = folder.filePath(QStringLiteral("no such folder/result.pdf"));
  ProgramFixture program;
  QVERIFY(program.StartShown());
  TfrmFC& fc = program.FC();
  if (printer == "none")
    fc.SetPrinterSource([] { return std::unique_ptr<QPrinter>(); });
  else if (printer == "unwritable")
    fc.SetPrinterSource([&] { return PdfPrinter(missing); });

  fc.RichEdit1->appendPlainText(QStringLiteral("some output\n"));
  bool stillOpen = false;
  QString textAfter;
  WhenModal([&](QWidget*) {
    QTest::mouseClick(fc.Button2, Qt::LeftButton);
    stillOpen = fc.isVisible();
    textAfter = fc.RichEdit1->toPlainText();
    QTest::mouseClick(fc.Button1, Qt::LeftButton);
  });
  fc.exec();

  QCOMPARE(program.messageBoxes.shown,
           (std::vector<FakeMessageBox::Shown>{{message.toStdString(), MB_OK}}));
  QVERIFY(stillOpen);
  QCOMPARE(textAfter, QStringLiteral("some output\n"));
  QVERIFY(QDir(folder.path()).isEmpty());
}

QTEST_MAIN(ComparePrintTest)
#include "test_compare_print.moc"
