// SPDX-License-Identifier: GPL-3.0-or-later
// The compare command end to end on this machine's platform layer: real folders whose names
// hold blanks, an ampersand, quotes and a command substitution, the system's compare command,
// and the temporary folder left as it was.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

#include "forms/Startup.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/fake/FakePlatform.h"
#include "tests/platform/Locales.h"
#include "tests/forms/support/CompareTestSupport.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class ComparePosixTest : public QObject {
  Q_OBJECT

 private slots:
  void comparesRealFilesWithTheSystemCommand_data();
  void comparesRealFilesWithTheSystemCommand();
  void aLongCompareShowsItsFilesAndCanBeCancelled();
};

void ComparePosixTest::comparesRealFilesWithTheSystemCommand_data() {
  QTest::addColumn<QString>("locale");  // empty: as the test was started
  QTest::addColumn<QByteArray>("upperText");
  QTest::addColumn<QByteArray>("lowerText");
  QTest::newRow("as started, UTF-8 files")
      << QString() << QByteArray("alpha\n比較\nomega\n") << QByteArray("alpha\n結果\nomega\n");
  // Files and the command's words in the code set of a locale that is not UTF-8.
  QTest::newRow("ja_JP.eucJP, EUC-JP files")
      << QStringLiteral("ja_JP.eucJP") << QByteArray("alpha\n\xC8\xE6\xB3\xD3\nomega\n")
      << QByteArray("alpha\n\xB7\xEB\xB2\xCC\nomega\n");
}

void ComparePosixTest::comparesRealFilesWithTheSystemCommand() {
  QFETCH(QString, locale);
  QFETCH(QByteArray, upperText);
  QFETCH(QByteArray, lowerText);
  std::optional<posixtest::ScopedLocale> scopedLocale;
  if (!locale.isEmpty()) {
    scopedLocale.emplace(locale.toStdString());
    if (!scopedLocale->Available()) QFAIL("the locale cannot be made here: run scripts/setup.sh");
  }
  if (QStandardPaths::findExecutable(QStringLiteral("diff")).isEmpty())
    QFAIL("diff (diffutils) is needed: run scripts/setup.sh");
  QTemporaryDir temporary;
  QVERIFY(temporary.isValid());
  const QString root = QDir(temporary.path()).canonicalPath();
  const QString upperName = QStringLiteral("up & $(touch pwned) dir");
  const QString lowerName = QStringLiteral("low `touch pwned` dir");
  const QString tempName = QStringLiteral("temp dir & more");
  const QString file = QStringLiteral("it's a \"b\" & $(touch pwned); c.txt");
  QDir rootDir(root);
  for (const QString& name : {upperName, lowerName, tempName, QStringLiteral("config")})
    QVERIFY(rootDir.mkdir(name));
  const QString upperFile = root + '/' + upperName + '/' + file;
  const QString lowerFile = root + '/' + lowerName + '/' + file;
  QVERIFY(WriteFile(upperFile, upperText));
  QVERIFY(WriteFile(lowerFile, lowerText));
  qputenv("TMPDIR", (root + '/' + tempName).toUtf8());
  qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());

  PosixPlatform platform({DriveEntry{'C', root.toStdString(), DRIVE_FIXED}});
  StoreFolders(platform, "C:\\" + upperName.toStdString() + "\\",
               "C:\\" + lowerName.toStdString() + "\\");
  FakeMessageBox messages;
  const std::unique_ptr<ProgramWindows> windows = StartProgram(platform, messages);
  QVERIFY(windows);
  TfrmMain& main = *windows->main;
  QVERIFY(ShowActive(main));
  QVERIFY(ClickEntry(main, main.ListView2, file.toStdString()));

  const std::optional<QString> shown = RunCompareCommand(main, *windows->fc);

  QVERIFY(messages.shown.empty());
  QVERIFY(shown);
  // Exactly what the system's compare command says about the two files, upper file first.
  QProcess diff;
  diff.start(QStringLiteral("diff"),
             {QStringLiteral("--unified"), QStringLiteral("--report-identical-files"),
              QStringLiteral("--"), upperFile, lowerFile});
  QVERIFY(diff.waitForFinished());
  const std::string said = diff.readAllStandardOutput().toStdString();
  QCOMPARE(*shown, QString::fromStdString(platform.CommandOutputText(said)));
  QVERIFY2(shown->contains(QStringLiteral("\n-比較\n+結果\n")), qPrintable(*shown));
  QVERIFY(shown->indexOf(upperName) >= 0);
  QVERIFY(shown->indexOf(upperName) < shown->indexOf(lowerName));
  // Nothing ran through a shell, and the temporary folder is as empty as it was.
  QVERIFY(QDir(root + '/' + tempName).isEmpty());
  for (const QString& folder :
       {root, root + '/' + upperName, root + '/' + lowerName, QDir::currentPath()})
    QVERIFY2(!QFile::exists(folder + QStringLiteral("/pwned")), qPrintable(folder));
}

// A compare command that takes long: after half a second a small window of the main window
// names the two files and offers Cancel, which ends the command with everything it started,
// removes the temporary file and shows nothing else.
void ComparePosixTest::aLongCompareShowsItsFilesAndCanBeCancelled() {
  QTemporaryDir temporary;
  QVERIFY(temporary.isValid());
  const QString root = QDir(temporary.path()).canonicalPath();
  QDir rootDir(root);
  for (const char* name : {"Up", "Low", "temp", "config", "bin"}) QVERIFY(rootDir.mkdir(name));
  QVERIFY(WriteFile(root + QStringLiteral("/Up/a.txt"), "a\n"));
  QVERIFY(WriteFile(root + QStringLiteral("/Low/a.txt"), "b\n"));
  // The compare command found first on the path starts a second process and waits for it.
  const QString started = root + QStringLiteral("/bin/started");
  QVERIFY(WriteFile(root + QStringLiteral("/bin/diff"),
                    "#!/bin/sh\nsleep 600 &\necho $$ $! > '" + started.toUtf8() + "'\nwait\n"));
  QVERIFY(QFile::setPermissions(root + QStringLiteral("/bin/diff"),
                                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", (root + QStringLiteral("/bin:")).toUtf8() + oldPath);
  qputenv("TMPDIR", (root + QStringLiteral("/temp")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());

  PosixPlatform platform({DriveEntry{'C', root.toStdString(), DRIVE_FIXED}});
  StoreFolders(platform, "C:\\Up\\", "C:\\Low\\");
  FakeMessageBox messages;
  const std::unique_ptr<ProgramWindows> windows = StartProgram(platform, messages);
  QVERIFY(windows);
  TfrmMain& main = *windows->main;
  QVERIFY(ShowActive(main));
  QVERIFY(ClickEntry(main, main.ListView2, "a.txt"));

  QElapsedTimer clock;
  qint64 shownAfter = -1;
  QString label;
  QWidget* owner = nullptr;
  bool resultShown = false;
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (windows->fc->isVisible()) {
      resultShown = true;
      windows->fc->reject();
    }
    auto* window = main.findChild<QProgressDialog*>(QStringLiteral("CompareProgress"));
    if (!window || !window->isVisible()) return;
    if (shownAfter < 0) {
      shownAfter = clock.elapsed();
      label = window->labelText();
      owner = window->parentWidget();
    }
    // Cancel once the command has started its second process.
    if (QFile::exists(started)) {
      auto* cancel = window->findChild<QPushButton*>();
      QVERIFY(cancel);
      QTest::mouseClick(cancel, Qt::LeftButton);
    }
  });
  look.start();
  clock.start();
  main.M_P_Compare->trigger();
  const qint64 took = clock.elapsed();
  look.stop();
  qputenv("PATH", oldPath);

  QVERIFY2(shownAfter >= 450, qPrintable(QString::number(shownAfter)));
  QVERIFY2(took < 30000, qPrintable(QString::number(took)));
  QCOMPARE(owner, &main);
  QCOMPARE(label, QStringLiteral("比較しています．\nC:\\Up\\a.txt\nC:\\Low\\a.txt"));
  QVERIFY(!resultShown);
  QVERIFY(!windows->fc->isVisible());
  QVERIFY(messages.shown.empty());
  QVERIFY(QDir(root + QStringLiteral("/temp")).isEmpty());
  QVERIFY(!main.findChild<QProgressDialog*>(QStringLiteral("CompareProgress")));
  QFile pidsFile(started);
  QVERIFY(pidsFile.open(QIODevice::ReadOnly));
  const QList<QByteArray> pids = pidsFile.readAll().trimmed().split(' ');
  QCOMPARE(pids.size(), 2);
  for (const QByteArray& pid : pids) {
    // Gone, or a zombie for a moment until its new parent waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists("/proc/" + pid) || [&] {
      QFile stat("/proc/" + pid + "/stat");
      if (!stat.open(QIODevice::ReadOnly)) return true;
      const QByteArray text = stat.readAll();
      return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
    }(), 2000);
  }
  // The window answers again: the lists are as they were.
  QCOMPARE(main.ListView2->Items().SelectedItem()->Caption, std::string("a.txt"));
}

QTEST_MAIN(ComparePosixTest)
#include "test_compare_posix.moc"
