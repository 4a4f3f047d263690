// SPDX-License-Identifier: GPL-3.0-or-later
// The start on this machine's settings file: a key exported by the registry editor of Windows
// is taken as it is and written back in its form; a file that is no settings is kept aside, a
// path that is no file is left alone, a link to a file that is no settings is never touched (the
// settings live in memory for the run), and a link to settings is written through.
#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "forms/Startup.h"
#include "platform/regfile/RegFileStore.h"
#include "platform/posix/PosixPlatform.h"
#include "settings/Settings.h"
#include "tests/fake/FakePlatform.h"
#include "tests/platform/HostFiles.h"

using namespace tandrel;

namespace {

// "Windows Registry Editor Version 5.00" text as UTF-16LE with its byte order mark and CRLF,
// as the registry editor exports a key.
std::string RegistryEditorExport(const std::string& valueLines) {
  // Lines end in a plain newline here and get their CRLF in one go below, so the value lines
  // passed in must also end in a plain newline.
  const std::string text = "Windows Registry Editor Version 5.00\n\n"
                           "[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]\n" +
                           valueLines + "\n";
  const QString wide = QString::fromUtf8(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  // The byte order mark FF FE says that the low byte of each unit comes first.
  std::string bytes = "\xFF\xFE";
  // Goes by UTF-16 units, not by characters: 作 is U+4F5C and gives the bytes 5C 4F.
  for (QChar c : wide) {
    bytes += static_cast<char>(c.unicode() & 0xFF);
    bytes += static_cast<char>(c.unicode() >> 8);
  }
  return bytes;
}

// The checksum, inode and times of a file, to tell whether anything touched it.
struct Fingerprint {
  QByteArray sha256;
  // A file replaced by another with the same bytes shows here, where the checksum can't tell.
  ino_t inode = 0;
  std::int64_t changedNs = 0;
  bool operator==(const Fingerprint&) const = default;
};

// Looks at the path itself and doesn't follow a link. A path that can't be read gives the default
// print, so a file that vanished differs from the print taken while it was there.
Fingerprint FingerprintOf(const std::string& path) {
  Fingerprint print;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return print;
  print.inode = st.st_ino;
  // Seconds and nanoseconds go into one 64-bit number, so two writes within the same second can
  // still differ.
  print.changedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  print.sha256 = QCryptographicHash::hash(QByteArray::fromStdString(posixtest::ReadBytes(path).value_or("")),
                                          QCryptographicHash::Sha256);
  return print;
}

// Gives the link's text as stored, so a relative link stays relative; empty when the path is no
// link. readlink writes no closing zero, hence the length from its result.
std::string LinkText(const std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

class StartupSettingsFileTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void anExportOfTheRegistryEditorIsTakenAndWrittenBackAsSuch();
  void aFileThatIsNoSettingsIsKeptAsideAndTheStartSaysWhere();
  void aPathThatIsNoFileIsLeftAloneAndTheStartSaysSo();
  void aLinkToAFileThatIsNoSettingsIsNeverTouchedAndTheCloseSaysNothingWasSaved();
  void aLinkToASettingsFileIsReadAndWrittenThrough();

 private:
  // The tests hold the returned windows in an inner block, so that the program is gone before the
  // file on the disk is examined.
  std::unique_ptr<ProgramWindows> Start() { return StartProgram(*platform_, messages_); }
  // Shows the window and closes it, which writes the settings.
  static void Close(TfrmMain& main) {
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.close();
  }

  std::unique_ptr<QTemporaryDir> temporary_;
  std::string root_;
  std::string file_;
  std::unique_ptr<PosixPlatform> platform_;
  FakeMessageBox messages_;
};

// Runs before each test: a new folder, a new platform and an empty list of messages.
void StartupSettingsFileTest::init() {
  temporary_ = std::make_unique<QTemporaryDir>();
  QVERIFY(temporary_->isValid());
  // The temporary folder may itself be reached through a link. With the resolved path, the texts
  // in the messages can be compared with the paths built here.
  root_ = QDir(temporary_->path()).canonicalPath().toStdString();
  QVERIFY(QDir(QString::fromStdString(root_)).mkpath(QStringLiteral("c/作業")));
  QVERIFY(QDir(QString::fromStdString(root_)).mkpath(QStringLiteral("config/Quorrin")));
  // Has to be set before the program starts, or the test would work on the settings of the user
  // who runs it.
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root_ + "/config"));
  file_ = root_ + "/config/Quorrin/Tandrel.reg";
  platform_ = std::make_unique<PosixPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', root_ + "/c", DRIVE_FIXED}}, "C:\\sys");
  messages_ = FakeMessageBox{};
}

void StartupSettingsFileTest::cleanup() {
  // The platform goes first, while the folder its drive stands on still exists.
  platform_.reset();
  temporary_.reset();
}

void StartupSettingsFileTest::anExportOfTheRegistryEditorIsTakenAndWrittenBackAsSuch() {
  // The file doubles each backslash, and C++ doubles them again: the stored text is C:\\作業\\,
  // which reads as C:\作業\. The height c8 is 200.
  posixtest::WriteBytes(file_, RegistryEditorExport("\"Path1\"=\"C:\\\\作業\\\\\"\n"
                                                    "\"FontName\"=\"DejaVu Sans\"\n"
                                                    "\"Height1\"=dword:000000c8\n"));
  {
    const std::unique_ptr<ProgramWindows> windows = Start();
    QVERIFY(windows);
    QVERIFY(messages_.shown.empty());
    TfrmMain& main = *windows->main;
    QCOMPARE(main.PanelFolder(0), std::string("C:\\作業\\"));
    QCOMPARE(main.font().family(), QStringLiteral("DejaVu Sans"));
    Close(main);
  }
  QVERIFY(messages_.shown.empty());
  const std::string written = posixtest::ReadBytes(file_).value();
  // The first 40 bytes are the byte order mark and 19 characters of the header line, enough to
  // show that the encoding was kept.
  QVERIFY(written.rfind(RegistryEditorExport("").substr(0, 40), 0) == 0);
  RegValueMap values;
  std::string error;
  RegFileForm form;
  QVERIFY2(ParseRegFile(written, kSettingsKey, values, error, &form), error.c_str());
  // The whole form has to match that of an export, not just its encoding.
  QVERIFY(form == (RegFileForm{RegFileEncoding::Utf16Le, true, true}));
  QCOMPARE(values.at("Path1"), (RegValue{REG_SZ, "C:\\作業\\"}));
  // Three values were read and eight are written: the close adds those that the file didn't have.
  QCOMPARE(values.size(), std::size_t(8));
}

void StartupSettingsFileTest::aFileThatIsNoSettingsIsKeptAsideAndTheStartSaysWhere() {
  // Text in the style of an INI file, without the header line that a registry export starts with.
  posixtest::WriteBytes(file_, "[Settings]\nPath1=C:\\\n");
  {
    const std::unique_ptr<ProgramWindows> windows = Start();
    QVERIFY(windows);
    QCOMPARE(messages_.shown.size(), std::size_t(1));
    const std::string& text = messages_.shown[0].text;
    QCOMPARE(messages_.shown[0].type, unsigned(MB_OK));
    // Listed before the close writes a new file. One name only means that the old file was moved,
    // not copied.
    const std::vector<std::string> names = posixtest::FolderNames(root_ + "/config/Quorrin");
    QCOMPARE(names.size(), std::size_t(1));
    const std::string aside = root_ + "/config/Quorrin/" + names[0];
    // What follows .bad- isn't fixed, so the name is taken from the folder and only its beginning
    // is checked.
    QVERIFY2(aside.rfind(file_ + ".bad-", 0) == 0, aside.c_str());
    QVERIFY2(text.find(aside) != std::string::npos, text.c_str());
    QCOMPARE(posixtest::ReadBytes(aside), std::optional<std::string>("[Settings]\nPath1=C:\\\n"));
    QVERIFY(windows->main->Enabled());
    // None of the refused file is used, so the pane shows the system drive as on a first start.
    QCOMPARE(windows->main->PanelFolder(0), std::string("C:\\"));
    Close(*windows->main);
  }
  // Still the one message from the start: the close could save, and a settings file stands at the
  // usual path again.
  QCOMPARE(messages_.shown.size(), std::size_t(1));
  QVERIFY(posixtest::Exists(file_));
}

void StartupSettingsFileTest::aPathThatIsNoFileIsLeftAloneAndTheStartSaysSo() {
  // A named pipe: a plain open for reading would wait for a writer, and the start would hang.
  QCOMPARE(::mkfifo(file_.c_str(), 0600), 0);
  {
    const std::unique_ptr<ProgramWindows> windows = Start();
    QVERIFY(windows);
    QCOMPARE(messages_.shown.size(), std::size_t(1));
    const std::string& text = messages_.shown[0].text;
    QVERIFY2(text.find(file_) != std::string::npos, text.c_str());
    // The start has to say already that the close won't write there either.
    QVERIFY2(text.find("終了時にも書き換えません") != std::string::npos, text.c_str());
    Close(*windows->main);
  }
  // The close says that nothing was saved; the pipe is still there.
  QCOMPARE(messages_.shown.size(), std::size_t(2));
  struct stat st;
  // lstat asks about the path without opening it, so this check can't hang on the pipe.
  QCOMPARE(::lstat(file_.c_str(), &st), 0);
  QVERIFY(S_ISFIFO(st.st_mode));
}

void StartupSettingsFileTest::aLinkToAFileThatIsNoSettingsIsNeverTouchedAndTheCloseSaysNothingWasSaved() {
  // A copy of a password file stands for the system's own: as root, the link could name that.
  QVERIFY(QDir(QString::fromStdString(root_)).mkpath(QStringLiteral("etc")));
  const std::string target = root_ + "/etc/passwd";
  posixtest::WriteBytes(target,
                        "root:x:0:0:root:/root:/bin/bash\n"
                        "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n",
                        0644);
  // The link holds the full path of its target, so the messages can be searched for both names.
  QCOMPARE(::symlink(target.c_str(), file_.c_str()), 0);
  // Taken before the start and compared twice, after the start and after the close, so that both
  // the reading and the saving are covered.
  const Fingerprint before = FingerprintOf(target);
  {
    const std::unique_ptr<ProgramWindows> windows = Start();
    QVERIFY(windows);
    QCOMPARE(messages_.shown.size(), std::size_t(1));
    const std::string& text = messages_.shown[0].text;
    QVERIFY2(text.find(file_) != std::string::npos, text.c_str());
    QVERIFY2(text.find(target) != std::string::npos, text.c_str());
    QVERIFY2(text.find("終了時にも書き換えません") != std::string::npos, text.c_str());
    QVERIFY(windows->main->Enabled());
    QCOMPARE(windows->main->PanelFolder(0), std::string("C:\\"));
    QVERIFY(FingerprintOf(target) == before);
    Close(*windows->main);
  }
  // The close says that this run's settings were not saved, and why.
  QCOMPARE(messages_.shown.size(), std::size_t(2));
  const std::string& text = messages_.shown[1].text;
  QVERIFY2(text.find("設定を保存しませんでした") != std::string::npos, text.c_str());
  QVERIFY2(text.find("メモリの中だけ") != std::string::npos, text.c_str());
  QVERIFY2(text.find(file_) != std::string::npos, text.c_str());
  QVERIFY2(text.find(target) != std::string::npos, text.c_str());
  QVERIFY(FingerprintOf(target) == before);
  // The link must still be there with its old text, not be replaced by a file of the program.
  QCOMPARE(LinkText(file_), target);
  // Nothing may be set aside or left over in either folder: the target stands alone in its own,
  // and the link alone in the other.
  QCOMPARE(posixtest::FolderNames(root_ + "/etc"), std::vector<std::string>{"passwd"});
  QCOMPARE(posixtest::FolderNames(root_ + "/config/Quorrin"), std::vector<std::string>{"Tandrel.reg"});
}

void StartupSettingsFileTest::aLinkToASettingsFileIsReadAndWrittenThrough() {
  QVERIFY(QDir(QString::fromStdString(root_)).mkpath(QStringLiteral("dotfiles")));
  const std::string target = root_ + "/dotfiles/tandrel.reg";
  // Plain UTF-8 with simple newlines this time, unlike the export in the first test.
  posixtest::WriteBytes(target,
                        "Windows Registry Editor Version 5.00\n\n"
                        "[HKEY_CURRENT_USER\\Software\\Quorrin\\Tandrel]\n"
                        "\"Path1\"=\"C:\\\\作業\\\\\"\n");
  // A relative link counts from the folder that holds it: two steps up from config/Quorrin is the
  // root, then dotfiles.
  QCOMPARE(::symlink("../../dotfiles/tandrel.reg", file_.c_str()), 0);
  {
    const std::unique_ptr<ProgramWindows> windows = Start();
    QVERIFY(windows);
    QVERIFY(messages_.shown.empty());
    QCOMPARE(windows->main->PanelFolder(0), std::string("C:\\作業\\"));
    Close(*windows->main);
  }
  QVERIFY(messages_.shown.empty());
  // A save that put a new file in place of the path would have turned the link into a plain file.
  QCOMPARE(LinkText(file_), std::string("../../dotfiles/tandrel.reg"));
  RegValueMap values;
  std::string error;
  // Read from the target and not through the link, so the values are shown to have arrived where
  // the link points.
  QVERIFY2(ParseRegFile(posixtest::ReadBytes(target).value(), kSettingsKey, values, error),
           error.c_str());
  QCOMPARE(values.size(), std::size_t(8));
  QCOMPARE(values.at("Path1"), (RegValue{REG_SZ, "C:\\作業\\"}));
}

QTEST_MAIN(StartupSettingsFileTest)
#include "test_startup_settings_file.moc"
