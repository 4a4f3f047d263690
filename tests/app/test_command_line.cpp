// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, through the real executable: --help and --version, bad
// arguments (one line on standard error, exit code 2, no window and no display needed), a
// start on two folders, and --plan: its lines, names no file can forge a line with, --null, and
// a pair of a folder with itself or with a folder inside it refused.
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

#include "tests/support/ScratchMounts.h"

namespace {

struct Run {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QString out;
  QString err;
  QByteArray outBytes;  // standard output as it came
};

// The environment of a desktop-less machine: no display of any kind, settings in `config`.
QProcessEnvironment NoDisplay(const QString& config) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
  return env;
}

Run RunProgram(const QStringList& arguments, const QProcessEnvironment& env,
               const QString& workingFolder = QString()) {
  QProcess process;
  process.setProcessEnvironment(env);
  if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
  process.start(QStringLiteral(TANDREL_EXECUTABLE), arguments);
  Run run;
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitCode();
  run.status = process.exitStatus();
  run.outBytes = process.readAllStandardOutput();
  run.out = QString::fromLocal8Bit(run.outBytes);
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void helpAndVersionPrintAndEnd_data();
  void helpAndVersionPrintAndEnd();
  void aBadArgumentEndsWithOneLineAndCode2_data();
  void aBadArgumentEndsWithOneLineAndCode2();
  void aFolderThatCannotBeOpenedSaysWhy_data();
  void aFolderThatCannotBeOpenedSaysWhy();
  void withoutADisplayOneLineAndCode1_data();
  void withoutADisplayOneLineAndCode1();
  void twoFoldersStartTheWindow();
  void excludePatternsAreNoFolders();
  void planPrintsWhatDiffersWithNoWindow_data();
  void planPrintsWhatDiffersWithNoWindow();
  void planNamesWhatItCouldNotLookAtOnStandardError_data();
  void planNamesWhatItCouldNotLookAtOnStandardError();
  void planOfAStickIsTheSameInEveryTimeZone_data();
  void planOfAStickIsTheSameInEveryTimeZone();
  void planComparesTimesAsTheListsShowThem_data();
  void planComparesTimesAsTheListsShowThem();
  void planWritesEveryNameOnALineOfItsOwn();
  void planRefusesAFolderWithItselfOrInside_data();
  void planRefusesAFolderWithItselfOrInside();
  void runBringsThePairInStepAndRemembersIt();

 private:
  std::unique_ptr<QTemporaryDir> temp_;
  QString config_;
};

void CommandLineTest::init() {
  temp_ = std::make_unique<QTemporaryDir>();
  QVERIFY(temp_->isValid());
  QDir root(temp_->path());
  QVERIFY(root.mkpath(QStringLiteral("work/up")));
  QVERIFY(root.mkpath(QStringLiteral("work/low")));
  QVERIFY(root.mkpath(QStringLiteral("config")));
  QFile file(root.filePath(QStringLiteral("work/note.txt")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  config_ = root.filePath(QStringLiteral("config"));
}

void CommandLineTest::helpAndVersionPrintAndEnd_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("expected");  // lines standard output holds
  const QStringList usage{QStringLiteral("Usage: Tandrel [options] [UPPER [LOWER]]"),
                          QStringLiteral("  -v, --version"), QStringLiteral("  UPPER "),
                          QStringLiteral("  --exclude <PATTERN>"), QStringLiteral("  --exclude-git"),
                          QStringLiteral("  --plan"), QStringLiteral("  -0, --null"),
                          QStringLiteral("Ctrl+Enter"), QStringLiteral("Ctrl+Backspace")};
  QTest::newRow("--help") << QStringList{"--help"} << usage;
  QTest::newRow("-h") << QStringList{"-h"} << usage;
  QTest::newRow("--help with folders") << QStringList{"/", "--help"} << usage;
  QTest::newRow("--version") << QStringList{"--version"} << QStringList{"Tandrel 1.0"};
  QTest::newRow("-v") << QStringList{"-v"} << QStringList{"Tandrel 1.0"};
}

void CommandLineTest::helpAndVersionPrintAndEnd() {
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, expected);
  const Run run = RunProgram(arguments, NoDisplay(config_));
  QCOMPARE(run.status, QProcess::NormalExit);
  QCOMPARE(run.exitCode, 0);
  QCOMPARE(run.err, QString());
  for (const QString& line : expected)
    QVERIFY2(run.out.contains(line), qPrintable(run.out));
  QVERIFY(run.out.endsWith(QLatin1Char('\n')));
}

void CommandLineTest::aBadArgumentEndsWithOneLineAndCode2_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("named");  // what the message names
  QTest::newRow("unknown option") << QStringList{"--bogus"} << "bogus";
  QTest::newRow("unknown short option") << QStringList{"/", "-x"} << "x";
  QTest::newRow("a file") << QStringList{"work/note.txt"} << "work/note.txt";
  QTest::newRow("a missing folder") << QStringList{"work/up", "work/gone"} << "work/gone";
  QTest::newRow("a missing drive folder") << QStringList{"C:\\no\\such\\folder"}
                                          << "C:\\no\\such\\folder";
  QTest::newRow("a drive that is not there") << QStringList{"Z:\\"} << "Z:\\";
  QTest::newRow("three folders") << QStringList{"work/up", "work/low", "work"} << "work";
  QTest::newRow("an empty folder name") << QStringList{""} << "''";
  QTest::newRow("a Qt option without its value") << QStringList{"work/up", "-style"} << "style";
  QTest::newRow("--exclude without its pattern") << QStringList{"work/up", "--exclude"}
                                                 << "exclude";
  QTest::newRow("two patterns in one --exclude") << QStringList{"--exclude", "*.o;*.tmp"}
                                                 << "*.o;*.tmp";
  QTest::newRow("an empty pattern") << QStringList{"--exclude=", "work/up"} << "''";
  QTest::newRow("--plan with one folder") << QStringList{"--plan", "work/up"} << "--plan";
  QTest::newRow("--plan with no folder") << QStringList{"--plan"} << "--plan";
  QTest::newRow("--null without --plan") << QStringList{"--null", "work/up", "work/low"}
                                         << "--null";
}

void CommandLineTest::aBadArgumentEndsWithOneLineAndCode2() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, named);
  // Without any display: a program that tried to open its window would fail differently.
  const Run run = RunProgram(arguments, NoDisplay(config_), temp_->path());
  QCOMPARE(run.status, QProcess::NormalExit);
  QCOMPARE(run.exitCode, 2);
  QCOMPARE(run.out, QString());
  QVERIFY2(run.err.startsWith(QStringLiteral("Tandrel: ")), qPrintable(run.err));
  QVERIFY2(run.err.contains(named), qPrintable(run.err));
  QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
  QVERIFY(run.err.endsWith(QLatin1Char('\n')));
  // Nothing was read or written in the settings' place.
  QCOMPARE(QDir(config_).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// A real folder whose path is longer than the system takes, made one level at a time from an
// open folder; returns its path.
QString MakeTooDeepFolder(const QString& under) {
  const QByteArray level(200, 'x');
  QByteArray path = QFile::encodeName(under);
  int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
  while (path.size() <= PATH_MAX) {
    if (::mkdirat(fd, level.constData(), 0755) != 0) return QString();
    const int next = ::openat(fd, level.constData(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    path += '/' + level;
  }
  ::close(fd);
  return QFile::decodeName(path);
}

// Removes what MakeTooDeepFolder made, from the deepest level up, by folders held open.
void RemoveTooDeepFolder(const QString& under) {
  const QByteArray level(200, 'x');
  std::vector<int> fds{::open(QFile::encodeName(under).constData(), O_RDONLY | O_DIRECTORY)};
  while (fds.back() >= 0)
    fds.push_back(::openat(fds.back(), level.constData(), O_RDONLY | O_DIRECTORY));
  fds.pop_back();
  for (; !fds.empty(); fds.pop_back()) {
    ::unlinkat(fds.back(), level.constData(), AT_REMOVEDIR);
    ::close(fds.back());
  }
}

void CommandLineTest::aFolderThatCannotBeOpenedSaysWhy_data() {
  QTest::addColumn<QString>("folder");  // "deep" for a folder whose path is too long
  QTest::addColumn<QString>("why");
  QTest::newRow("too long a path") << "deep" << "File name too long";
  QTest::newRow("missing") << "work/gone" << "No such file or directory";
  QTest::newRow("a missing drive folder") << "C:\\no\\such" << "No such file or directory";
  QTest::newRow("a file") << "work/note.txt" << "is not a folder";
}

void CommandLineTest::aFolderThatCannotBeOpenedSaysWhy() {
  QFETCH(QString, folder);
  QFETCH(QString, why);
  if (folder == QLatin1String("deep")) folder = MakeTooDeepFolder(temp_->path());
  QVERIFY(!folder.isEmpty());
  const Run run = RunProgram({folder}, NoDisplay(config_), temp_->path());
  RemoveTooDeepFolder(temp_->path());
  QCOMPARE(run.exitCode, 2);
  QVERIFY2(run.err.startsWith(QStringLiteral("Tandrel: ")), qPrintable(run.err));
  QVERIFY2(run.err.contains(why), qPrintable(run.err));
  QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
}

void CommandLineTest::withoutADisplayOneLineAndCode1_data() {
  QTest::addColumn<QString>("display");  // empty: none at all
  QTest::addColumn<QString>("said");
  QTest::newRow("no display set") << QString() << "no display";
  QTest::newRow("a display that is not there") << ":97" << "DISPLAY=:97";
}

void CommandLineTest::withoutADisplayOneLineAndCode1() {
  QFETCH(QString, display);
  QFETCH(QString, said);
  QProcessEnvironment env = NoDisplay(config_);
  if (!display.isEmpty()) env.insert(QStringLiteral("DISPLAY"), display);
  const Run run = RunProgram({QStringLiteral("work/up"), QStringLiteral("work/low")}, env,
                             temp_->path());
  QCOMPARE(run.status, QProcess::NormalExit);
  QCOMPARE(run.exitCode, 1);
  QVERIFY2(run.err.startsWith(QStringLiteral("Tandrel: cannot open the window: ")),
           qPrintable(run.err));
  QVERIFY2(run.err.contains(said), qPrintable(run.err));
  QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
  // Nothing was read or written in the settings' place.
  QCOMPARE(QDir(config_).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// The options every Qt program takes are left to Qt: here the display, given on the command line.
void CommandLineTest::twoFoldersStartTheWindow() {
  QProcess process;
  process.setProcessEnvironment(NoDisplay(config_));
  process.setWorkingDirectory(temp_->path());
  process.start(QStringLiteral(TANDREL_EXECUTABLE),
                {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("work/up"),
                 QDir(temp_->path()).filePath("work/low")});
  QVERIFY(process.waitForStarted());
  // The window runs until it is closed; give it time to fail if it were to.
  QVERIFY(!process.waitForFinished(2000));
  process.kill();
  process.waitForFinished();
  QVERIFY(!process.readAllStandardError().contains("Tandrel:"));
  QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void CommandLineTest::excludePatternsAreNoFolders() {
  // A pattern that names a file is taken as the pattern, not as a third folder or a file.
  QProcess process;
  process.setProcessEnvironment(NoDisplay(config_));
  process.setWorkingDirectory(temp_->path());
  process.start(QStringLiteral(TANDREL_EXECUTABLE),
                {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                 QStringLiteral("--exclude"), QStringLiteral("work/note.txt"),
                 QStringLiteral("--exclude-git"), QStringLiteral("--exclude=*.tmp"),
                 QStringLiteral("work/up"), QStringLiteral("work/low")});
  QVERIFY(process.waitForStarted());
  QVERIFY(!process.waitForFinished(2000));
  process.kill();
  process.waitForFinished();
  QVERIFY(!process.readAllStandardError().contains("Tandrel:"));
}

namespace {

void WriteFile(const QString& path, const QByteArray& bytes, qint64 seconds) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

}  // namespace

void CommandLineTest::planPrintsWhatDiffersWithNoWindow_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QString>("out");
  QTest::addColumn<int>("exitCode");
  QTest::newRow("every difference") << QStringList{}
                                    << "? conflict.txt\n< deep\\a\\b\\newer-below.txt\n"
                                       "> only-up\\\n> only-up\\f.tmp\n> scratch.tmp\n"
                                       "> top.txt\n"
                                    << 1;
  QTest::newRow("--exclude") << QStringList{"--exclude", "*.tmp", "--exclude=only-up\\"}
                             << "? conflict.txt\n< deep\\a\\b\\newer-below.txt\n> top.txt\n"
                             << 1;
}

void CommandLineTest::planPrintsWhatDiffersWithNoWindow() {
  QFETCH(QStringList, options);
  QFETCH(QString, out);
  QFETCH(int, exitCode);
  const QString up = temp_->filePath(QStringLiteral("work/up/"));
  const QString low = temp_->filePath(QStringLiteral("work/low/"));
  WriteFile(up + "same.txt", "x", 1'600'000'000);
  WriteFile(low + "same.txt", "x", 1'600'000'000);
  WriteFile(up + "top.txt", "x", 1'600'000'100);
  WriteFile(low + "top.txt", "x", 1'600'000'000);
  WriteFile(up + "deep/a/b/newer-below.txt", "x", 1'600'000'000);
  WriteFile(low + "deep/a/b/newer-below.txt", "x", 1'600'000'100);
  WriteFile(up + "conflict.txt", "longer", 1'600'000'000);
  WriteFile(low + "conflict.txt", "x", 1'600'000'000);
  WriteFile(up + "scratch.tmp", "x", 1'600'000'000);
  WriteFile(up + "only-up/f.tmp", "x", 1'600'000'000);
  QStringList arguments{QStringLiteral("--plan"), QStringLiteral("work/up"),
                        QStringLiteral("work/low")};
  arguments += options;
  const Run run = RunProgram(arguments, NoDisplay(config_), temp_->path());
  QCOMPARE(run.status, QProcess::NormalExit);
  QCOMPARE(run.err, QString());
  QCOMPARE(run.out, out);
  QCOMPARE(run.exitCode, exitCode);
  // Nothing was copied: the plan only says.
  QVERIFY(!QFile::exists(low + "scratch.tmp"));
  // A pair in step answers 0 and prints nothing.
  WriteFile(temp_->filePath(QStringLiteral("work/twin1/deep/f.txt")), "x", 1'600'000'000);
  WriteFile(temp_->filePath(QStringLiteral("work/twin2/deep/f.txt")), "x", 1'600'000'000);
  const Run same = RunProgram({QStringLiteral("--plan"), QStringLiteral("work/twin1"),
                               QStringLiteral("work/twin2")},
                              NoDisplay(config_), temp_->path());
  QCOMPARE(same.out, QString());
  QCOMPARE(same.err, QString());
  QCOMPARE(same.exitCode, 0);
}

namespace {

// Runs the program as RunProgram does, as the unprivileged user when the tests run as root, so
// that permissions stop it as they would stop any user.
Run RunUnprivileged(const QStringList& arguments, const QProcessEnvironment& env,
                    const QString& workingFolder) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(workingFolder);
  process.setChildProcessModifier([] {
    constexpr uid_t kId = tandrel::posixtest::kUnprivilegedId;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kId, kId, kId) != 0 ||
                             ::setresuid(kId, kId, kId) != 0))
      ::_exit(111);
  });
  process.start(QStringLiteral(TANDREL_EXECUTABLE), arguments);
  Run run;
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitCode();
  run.status = process.exitStatus();
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// Where a test cannot mount: a failure in CI, else a skip with the reason.
bool CannotMount(const std::string& whyNot) {
  if (tandrel::posixtest::MountsMustWork()) qFatal("%s", whyNot.c_str());
  return true;
}

// Makes a file of exactly these name bytes in `folder` (which need not be valid text).
bool MakeRawFile(const QByteArray& folder, const QByteArray& name) {
  const QByteArray path = folder + '/' + name;
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The bytes a line of --plan stands for: \#ooo is the byte ooo, any other backslash a '/'.
QByteArray Unescaped(const QByteArray& text) {
  QByteArray bytes;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
    } else if (i + 4 < text.size() && text[i + 1] == '#') {
      bytes += static_cast<char>(text.mid(i + 2, 3).toInt(nullptr, 8));
      i += 4;
    } else {
      bytes += '/';
    }
  }
  return bytes;
}

}  // namespace

void CommandLineTest::planNamesWhatItCouldNotLookAtOnStandardError_data() {
  QTest::addColumn<QString>("entry");  // what the upper folder holds beside top.txt
  QTest::addColumn<bool>("differs");   // top.txt is newer in the upper folder
  QTest::addColumn<QString>("said");   // the end of the one line on standard error
  QTest::addColumn<int>("exitCode");
  QTest::newRow("a folder that cannot be read")
      << "closed" << true << "up\\closed\\ cannot be read" << 2;
  QTest::newRow("only a folder that cannot be read")
      << "closed" << false << "up\\closed\\ cannot be read" << 2;
  QTest::newRow("details that cannot be read")
      << "shut" << true << "up\\shut\\inside.txt has details that cannot be read" << 2;
  QTest::newRow("only details that cannot be read")
      << "shut" << false << "up\\shut\\inside.txt has details that cannot be read" << 2;
  QTest::newRow("a link to a folder")
      << "link" << true << "up\\link is a link to a folder, not followed" << 1;
}

void CommandLineTest::planNamesWhatItCouldNotLookAtOnStandardError() {
  QFETCH(QString, entry);
  QFETCH(bool, differs);
  QFETCH(QString, said);
  QFETCH(int, exitCode);
  const QString up = temp_->filePath(QStringLiteral("work/up/"));
  const QString low = temp_->filePath(QStringLiteral("work/low/"));
  WriteFile(up + "top.txt", "x", differs ? 1'600'000'100 : 1'600'000'000);
  WriteFile(low + "top.txt", "x", 1'600'000'000);
  const QByteArray held = QFile::encodeName(up + entry);
  if (entry == QLatin1String("link")) {
    QCOMPARE(::symlink("..", held.constData()), 0);
  } else {
    WriteFile(up + entry + "/inside.txt", "x", 1'600'000'100);
    WriteFile(low + entry + "/inside.txt", "x", 1'600'000'000);
    // No permission at all, or names only (their details cannot be looked at).
    QCOMPARE(::chmod(held.constData(), entry == QLatin1String("closed") ? 0 : 0444), 0);
  }
  tandrel::posixtest::GiveToUnprivilegedUser(QFile::encodeName(temp_->path()).toStdString());

  const Run run = RunUnprivileged({QStringLiteral("--plan"), QStringLiteral("work/up"),
                                   QStringLiteral("work/low")},
                                  NoDisplay(config_), temp_->path());
  ::chmod(held.constData(), 0755);

  QCOMPARE(run.status, QProcess::NormalExit);
  // Standard output holds the plan alone, whatever else is said.
  QCOMPARE(run.out, differs ? QStringLiteral("> top.txt\n") : QString());
  QVERIFY2(run.err.startsWith(QStringLiteral("Tandrel: ")), qPrintable(run.err));
  QVERIFY2(run.err.endsWith(said + QLatin1Char('\n')), qPrintable(run.err));
  QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
  QCOMPARE(run.exitCode, exitCode);
}

void CommandLineTest::planOfAStickIsTheSameInEveryTimeZone_data() {
  QTest::addColumn<QString>("zone");
  QTest::newRow("universal time") << "UTC0";
  QTest::newRow("nine hours east") << "JST-9";
  QTest::newRow("three and a half hours west") << "<-0330>3:30";
  QTest::newRow("summer time now and then") << "CET-1CEST,M3.5.0,M10.5.0/3";
}

// A real FAT stick (fusefat on a loop device) keeps local times in steps of two seconds: a
// copy a second off is the same, an hour off may be a change of summer time, in any zone.
void CommandLineTest::planOfAStickIsTheSameInEveryTimeZone() {
  QFETCH(QString, zone);
  const std::string home =
      QFile::encodeName(temp_->filePath(QStringLiteral("work/up"))).toStdString();
  std::string whyNot;
  const auto stick = tandrel::posixtest::ScratchVolume::Make(
      tandrel::posixtest::ScratchVolume::Kind::Fat,
      QFile::encodeName(temp_->filePath(QStringLiteral("stick"))).toStdString(), whyNot);
  if (!stick && CannotMount(whyNot)) QSKIP(whyNot.c_str());
  const QString onStick = QFile::decodeName(stick->MountPoint().c_str()) + QLatin1Char('/');
  const QString atHome = QFile::decodeName(home.c_str()) + QLatin1Char('/');
  struct Pair {
    const char* name;
    qint64 home, stick;
  };
  const Pair pairs[] = {
      {"copied.txt", 1'700'000'001, 1'700'000'000},  // within the stick's step
      {"hour.txt", 1'700'000'000, 1'700'003'600},    // an hour apart
      {"newer.txt", 1'700'000'600, 1'700'000'000},
      {"same.txt", 1'700'000'000, 1'700'000'000},
  };
  for (const Pair& p : pairs) {
    WriteFile(atHome + p.name, "x", p.home);
    WriteFile(onStick + p.name, "x", p.stick);
  }
  QProcessEnvironment env = NoDisplay(config_);
  env.insert(QStringLiteral("TZ"), zone);
  const Run run = RunProgram({QStringLiteral("--plan"), atHome, onStick}, env, temp_->path());
  QCOMPARE(run.err, QString());
  QCOMPARE(run.out, QStringLiteral("? hour.txt\n> newer.txt\n"));
  QCOMPARE(run.exitCode, 1);
}

void CommandLineTest::planComparesTimesAsTheListsShowThem_data() {
  QTest::addColumn<QString>("zone");
  QTest::addColumn<QString>("out");
  // West of Greenwich both times fall before 1601 in local time: the lists show both as
  // unknown and mark them the same. East of it, the lists show two times an hour apart.
  QTest::newRow("five hours west") << "EST5" << QString();
  QTest::newRow("nine hours east") << "JST-9" << "> early.txt\n";
}

void CommandLineTest::planComparesTimesAsTheListsShowThem() {
  QFETCH(QString, zone);
  QFETCH(QString, out);
  // tmpfs keeps any time; the folders' own file system may not reach back to 1601.
  std::string whyNot;
  const auto volume = tandrel::posixtest::ScratchVolume::Make(
      tandrel::posixtest::ScratchVolume::Kind::Tmpfs,
      QFile::encodeName(temp_->filePath(QStringLiteral("early"))).toStdString(), whyNot);
  if (!volume && CannotMount(whyNot)) QSKIP(whyNot.c_str());
  const QString folder = QFile::decodeName(volume->MountPoint().c_str());
  constexpr qint64 k1601 = -11'644'473'600;  // 1601-01-01 00:00 in universal time
  WriteFile(folder + "/up/early.txt", "x", k1601 + 2 * 3600);
  WriteFile(folder + "/low/early.txt", "x", k1601 + 3600);
  QProcessEnvironment env = NoDisplay(config_);
  env.insert(QStringLiteral("TZ"), zone);
  const Run run =
      RunProgram({QStringLiteral("--plan"), folder + "/up", folder + "/low"}, env, temp_->path());
  QCOMPARE(run.err, QString());
  QCOMPARE(run.out, out);
  QCOMPARE(run.exitCode, out.isEmpty() ? 0 : 1);
}

void CommandLineTest::planWritesEveryNameOnALineOfItsOwn() {
  // Names that would forge a line, move the terminal, or lose bytes if written as they are.
  const struct {
    QByteArray name;
    QByteArray line;  // as --plan writes it
  } names[] = {
      {"nl2\n< forged-up", "> nl2\\#012< forged-up"},
      {"cr\rreturn", "> cr\\#015return"},
      {"esc\x1b[31mred", "> esc\\#033[31mred"},
      {"csi\xC2\x9B" "2J", "> csi\\#302\\#2332J"},
      {"bad\xFF\xFEutf8", "> bad\\#377\\#376utf8"},
      {"cut\xE3\x81", "> cut\\#343\\#201"},
      {"back\\slash", "> back\\#134slash"},
      {"#134 looks escaped", "> \\#043134 looks escaped"},
      {"old -> new", "> old -\\#076 new"},
      {"tab\tand space ", "> tab\\#011and space "},
      {"\xE5\x86\x99\xE7\x9C\x9F", "> \xE5\x86\x99\xE7\x9C\x9F"},  // 写真 stays as it is
  };
  const QByteArray up = QFile::encodeName(temp_->filePath(QStringLiteral("work/up")));
  // Names that are no text cannot be removed through Qt: they go by their bytes.
  const auto removeNames = qScopeGuard([&] {
    for (const auto& n : names) ::unlink((up + '/' + n.name).constData());
    ::unlink((up + "/dir\nx/in\\side").constData());
    ::rmdir((up + "/dir\nx").constData());
  });
  QVERIFY(QDir().mkpath(temp_->filePath(QStringLiteral("work/up/dir\nx"))));
  QVERIFY(MakeRawFile(up + "/dir\nx", "in\\side"));
  for (const auto& n : names) QVERIFY2(MakeRawFile(up, n.name), n.name.constData());

  const QStringList arguments{QStringLiteral("--plan"), QStringLiteral("work/up"),
                              QStringLiteral("work/low")};
  const Run run = RunProgram(arguments, NoDisplay(config_), temp_->path());
  QCOMPARE(run.exitCode, 1);
  QCOMPARE(run.err, QString());
  QList<QByteArray> lines = run.outBytes.split('\n');
  QCOMPARE(lines.takeLast(), QByteArray());  // every line ends
  QCOMPARE(lines.size(), qsizetype(std::size(names)) + 2);
  for (const auto& n : names) QVERIFY2(lines.contains(n.line), n.line.constData());
  QVERIFY(lines.contains("> dir\\#012x\\"));
  QVERIFY(lines.contains("> dir\\#012x\\in\\#134side"));
  // Each line leads back to its name's exact bytes; the window's paths hold no control.
  QSet<QByteArray> named;
  for (const QByteArray& line : lines) {
    QVERIFY(line.startsWith("> "));
    for (const char c : line)
      QVERIFY2(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, line.constData());
    named.insert(Unescaped(line.mid(2)));
  }
  for (const auto& n : names) QVERIFY2(named.contains(n.name), n.name.constData());
  QVERIFY(named.contains("dir\nx/in\\side"));

  // --null: the action and the path, each ended by a NUL byte, the names' own bytes.
  for (const char* option : {"--null", "-0"}) {
    const Run raw = RunProgram(QStringList(arguments) << QString::fromLatin1(option),
                               NoDisplay(config_), temp_->path());
    QCOMPARE(raw.exitCode, 1);
    QList<QByteArray> fields = raw.outBytes.split('\0');
    QCOMPARE(fields.takeLast(), QByteArray());
    QCOMPARE(fields.size(), 2 * lines.size());
    QSet<QByteArray> paths;
    for (qsizetype k = 0; k < fields.size(); k += 2) {
      QCOMPARE(fields[k], QByteArray(">"));
      paths.insert(fields[k + 1]);
    }
    for (const auto& n : names) QVERIFY2(paths.contains(n.name), n.name.constData());
    QVERIFY(paths.contains("dir\nx/"));
    QVERIFY(paths.contains("dir\nx/in\\side"));
  }
}

void CommandLineTest::planRefusesAFolderWithItselfOrInside_data() {
  QTest::addColumn<QString>("upper");
  QTest::addColumn<QString>("lower");
  QTest::addColumn<QString>("said");
  const QString same = QStringLiteral("the upper and the lower folder are the same folder");
  QTest::newRow("the same folder") << "work/up" << "work/up" << same;
  QTest::newRow("the same by another spelling") << "work/up" << "work/../work/up/." << same;
  QTest::newRow("the same through a link") << "work/link-to-up" << "work/up" << same;
  QTest::newRow("the lower inside the upper") << "work/up" << "work/up/sub/deeper"
                                              << "the lower folder lies inside the upper one";
  QTest::newRow("the upper inside the lower") << "work/up/sub" << "work"
                                              << "the upper folder lies inside the lower one";
  QTest::newRow("inside through a link") << "work/link-to-sub" << "work/up"
                                         << "the upper folder lies inside the lower one";
  QTest::newRow("a drive path and a host path")
      << "C:\\" << "work/up" << "the lower folder lies inside the upper one";
}

void CommandLineTest::planRefusesAFolderWithItselfOrInside() {
  QFETCH(QString, upper);
  QFETCH(QString, lower);
  QFETCH(QString, said);
  QVERIFY(QDir(temp_->path()).mkpath(QStringLiteral("work/up/sub/deeper")));
  WriteFile(temp_->filePath(QStringLiteral("work/up/sub/deeper/f.txt")), "x", 1'600'000'000);
  QCOMPARE(::symlink("up", QFile::encodeName(temp_->filePath("work/link-to-up")).constData()), 0);
  QCOMPARE(::symlink("up/sub", QFile::encodeName(temp_->filePath("work/link-to-sub")).constData()),
           0);
  const Run run = RunProgram({QStringLiteral("--plan"), upper, lower}, NoDisplay(config_),
                             temp_->path());
  QCOMPARE(run.status, QProcess::NormalExit);
  QCOMPARE(run.exitCode, 2);
  QCOMPARE(run.out, QString());
  QVERIFY2(run.err.startsWith(QStringLiteral("Tandrel: ") + said), qPrintable(run.err));
  QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
  // The two folders apart: the plan is made as ever.
  const Run apart = RunProgram({QStringLiteral("--plan"), QStringLiteral("work/up/sub"),
                                QStringLiteral("work/low")},
                               NoDisplay(config_), temp_->path());
  QCOMPARE(apart.exitCode, 1);
  QCOMPARE(apart.out, QStringLiteral("> deeper\\\n> deeper\\f.txt\n"));
}

void CommandLineTest::runBringsThePairInStepAndRemembersIt() {
  const QString up = temp_->filePath(QStringLiteral("work/up/"));
  const QString low = temp_->filePath(QStringLiteral("work/low/"));
  const QString home = temp_->filePath(QStringLiteral("work/home"));
  QProcessEnvironment env = NoDisplay(config_);
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + "/data");
  env.insert(QStringLiteral("XDG_STATE_HOME"), home + "/state");
  WriteFile(up + "a.txt", "a", 1'600'000'000);
  WriteFile(low + "a.txt", "a", 1'600'000'000);
  WriteFile(up + "b.txt", "newer", 1'600'000'100);
  WriteFile(low + "b.txt", "b", 1'600'000'000);
  WriteFile(up + "c.txt", "c", 1'600'000'000);
  const QStringList pair{QStringLiteral("work/up"), QStringLiteral("work/low")};

  Run run = RunProgram(QStringList{QStringLiteral("--run")} + pair, env, temp_->path());
  QCOMPARE(run.status, QProcess::NormalExit);
  QCOMPARE(run.out, QStringLiteral("> b.txt\n> c.txt\n"));
  QCOMPARE(run.err, QStringLiteral("Tandrel: 2 copied down, 0 copied up, 0 folders made, 0 "
                                   "moved, 0 deleted, 0 skipped, 0 conflicts and 0 guarded deletions "
                                   "left\n"));
  QCOMPARE(run.exitCode, 0);
  // One memory (beside it only what an undo of the run would put back).
  QCOMPARE(QDir(home + "/state/Quorrin/pairs")
               .entryList({QStringLiteral("*.pair")}, QDir::Files)
               .size(),
           1);
  QVERIFY(QFile::exists(home + "/data/Trash/files/b.txt"));  // the older file replaced
  QFile log(home + "/state/Quorrin/Tandrel.log");
  QVERIFY(log.open(QIODevice::ReadOnly));
  QVERIFY(log.readAll().contains("\trun\t"));

  // Deleted above, edited on both sides: the plan tells them apart, the run does the one.
  QVERIFY(QFile::remove(up + "a.txt"));
  WriteFile(up + "c.txt", "upper edit", 1'600'000'200);
  WriteFile(low + "c.txt", "lower edit!", 1'600'000'300);
  run = RunProgram(QStringList{QStringLiteral("--plan")} + pair, env, temp_->path());
  QCOMPARE(run.out, QStringLiteral(">- a.txt\n? c.txt\n"));
  QCOMPARE(run.exitCode, 1);
  run = RunProgram(QStringList{QStringLiteral("--run")} + pair, env, temp_->path());
  QCOMPARE(run.out, QStringLiteral(">- a.txt\n"));
  QVERIFY2(run.err.contains(QStringLiteral("Tandrel: ? c.txt left alone: a conflict")),
           qPrintable(run.err));
  QVERIFY(run.err.endsWith(QStringLiteral("0 moved, 1 deleted, 0 skipped, 1 conflicts and 0 guarded "
                                          "deletions left\n")));
  QCOMPARE(run.exitCode, 1);
  QVERIFY(!QFile::exists(low + "a.txt"));
  QVERIFY(QFile::exists(home + "/data/Trash/files/a.txt"));

  // Everything gone above: the side looks wiped, and nothing is deleted below.
  QVERIFY(QFile::remove(up + "b.txt"));
  QVERIFY(QFile::remove(up + "c.txt"));
  run = RunProgram(QStringList{QStringLiteral("--run")} + pair, env, temp_->path());
  QVERIFY2(run.err.contains(QStringLiteral("the upper folder looks wiped")), qPrintable(run.err));
  QCOMPARE(run.exitCode, 1);
  QVERIFY(QFile::exists(low + "b.txt"));

  run = RunProgram(QStringList{QStringLiteral("--run"), QStringLiteral("--plan")} + pair, env,
                   temp_->path());
  QCOMPARE(run.exitCode, 2);
  QCOMPARE(run.err, QStringLiteral("Tandrel: give either --plan or --run, not both\n"));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_command_line.moc"
