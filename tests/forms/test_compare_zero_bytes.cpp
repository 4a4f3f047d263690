// SPDX-License-Identifier: GPL-3.0-or-later
// A compare output that holds zero bytes: two text files with a zero byte far past the part the
// system's compare command looks at for binary content. The result window shows the whole
// output, each zero byte as a mark of its own, and the printed pages show the same.
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QGlyphRun>
#include <QRawFont>

#include <optional>

#include "forms/FC.h"
#include "forms/Startup.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/fake/FakePlatform.h"
#include "tests/forms/support/CompareTestSupport.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Two files of many lines that differ near the start, in a line that holds a zero byte about
// a megabyte in, and in their last line.
void MakeFiles(QByteArray& upper, QByteArray& lower) {
  for (int i = 1; i <= 40000; ++i) {
    const QByteArray line = "line " + QByteArray::number(i) + " of plain text\n";
    if (i == 3) {
      upper += "early line, upper\n";
      lower += "early line, lower\n";
    } else if (i == 36000) {
      upper += QByteArray("zero here\0upper\n", 16);
      lower += QByteArray("zero here\0lower\n", 16);
    } else if (i == 40000) {
      upper += "last line, upper\n";
      lower += "last line, lower\n";
    } else {
      upper += line;
      lower += line;
    }
  }
}

// A printer that writes a PDF file.
std::unique_ptr<QPrinter> PdfPrinter(const QString& path) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  printer->setPageSize(QPageSize(QPageSize::A4));
  return printer;
}

QString PdfText(const QString& pdf) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                              pdf, QStringLiteral("-")});
  if (!process.waitForFinished(60'000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

class CompareZeroBytesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void theWholeOutputIsShownAndPrintedWithEachZeroByteMarked();
};

void CompareZeroBytesTest::initTestCase() {
  for (const char* tool : {"diff", "pdftotext"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
      QFAIL(qPrintable(QStringLiteral("%1 is needed: run scripts/setup.sh").arg(tool)));
}

void CompareZeroBytesTest::theWholeOutputIsShownAndPrintedWithEachZeroByteMarked() {
  QTemporaryDir temporary;
  QVERIFY(temporary.isValid());
  const QString root = QDir(temporary.path()).canonicalPath();
  QDir rootDir(root);
  for (const char* name : {"up", "low", "temp", "config"}) QVERIFY(rootDir.mkdir(name));
  QByteArray upperText, lowerText;
  MakeFiles(upperText, lowerText);
  const QString upperFile = root + QStringLiteral("/up/notes.txt");
  const QString lowerFile = root + QStringLiteral("/low/notes.txt");
  QVERIFY(WriteFile(upperFile, upperText));
  QVERIFY(WriteFile(lowerFile, lowerText));
  qputenv("TMPDIR", (root + QStringLiteral("/temp")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());

  // The system's compare command takes these files as text: its output holds the zero bytes.
  QProcess diff;
  diff.start(QStringLiteral("diff"),
             {QStringLiteral("--unified"), QStringLiteral("--report-identical-files"),
              QStringLiteral("--"), upperFile, lowerFile});
  QVERIFY(diff.waitForFinished());
  const QByteArray said = diff.readAllStandardOutput();
  QCOMPARE(said.count('\0'), 2);
  QVERIFY(said.endsWith("+last line, lower\n"));

  PosixPlatform platform({DriveEntry{'C', root.toStdString(), DRIVE_FIXED}});
  StoreFolders(platform, "C:\\up\\", "C:\\low\\");
  FakeMessageBox messages;
  const std::unique_ptr<ProgramWindows> windows = StartProgram(platform, messages);
  QVERIFY(windows);
  TfrmMain& main = *windows->main;
  TfrmFC& fc = *windows->fc;
  QVERIFY(ShowActive(main));
  QVERIFY(ClickEntry(main, main.ListView1, "notes.txt"));

  const QString pdf = root + QStringLiteral("/result.pdf");
  fc.SetPrinterSource([&] { return PdfPrinter(pdf); });
  int linesShown = 0;
  const std::optional<QString> shown = RunCompareCommand(main, fc, [&] {
    linesShown = static_cast<int>(fc.RichEdit1->LineCount());
    QTest::mouseClick(fc.Button2, Qt::LeftButton);
  });

  QVERIFY(messages.shown.empty());
  QVERIFY(shown);
  QString expected = QString::fromStdString(platform.CommandOutputText(said.toStdString()));
  expected.replace(QChar(u'\0'), QChar(u'\u2400'));
  QCOMPARE(*shown, expected);
  QVERIFY(!shown->contains(QChar(u'\0')));
  QVERIFY2(shown->contains(QStringLiteral("-zero here\u2400upper\n+zero here\u2400lower\n")),
           qPrintable(*shown));
  QVERIFY(shown->endsWith(QStringLiteral("-last line, upper\n+last line, lower\n")));
  QCOMPARE(linesShown, static_cast<int>(shown->count(QLatin1Char('\n'))) + 1);

  // Printed: the marks and every difference after them.
  const QString printed = PdfText(pdf);
  QVERIFY2(printed.contains(QStringLiteral("zero here\u2400upper")), qPrintable(printed));
  QVERIFY2(printed.contains(QStringLiteral("zero here\u2400lower")), qPrintable(printed));
  QVERIFY2(printed.contains(QStringLiteral("+last line, lower")), qPrintable(printed));
  QVERIFY(QDir(root + QStringLiteral("/temp")).isEmpty());

  // The mark is drawn, in the window's font or one that stands in for it, not left blank.
  ResultText probe;
  probe.setFont(fc.RichEdit1->font());
  probe.resize(200, 80);
  probe.show();
  QVERIFY(QTest::qWaitForWindowExposed(&probe));
  probe.setPlainText(QStringLiteral(" "));
  const QImage blank = probe.viewport()->grab().toImage();
  probe.setPlainText(QString(QChar(kZeroByteMark)));
  const QImage marked = probe.viewport()->grab().toImage();
  QVERIFY(marked != blank);
  QTextLayout layout(QString(QChar(kZeroByteMark)), probe.font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  QVERIFY(!runs.isEmpty());
  QVERIFY2(runs[0].rawFont().supportsCharacter(QChar(kZeroByteMark)),
           qPrintable(runs[0].rawFont().familyName()));
}

QTEST_MAIN(CompareZeroBytesTest)
#include "test_compare_zero_bytes.moc"
