// SPDX-License-Identifier: GPL-3.0-or-later
// The compare command of the file lists: which files reach the compare command and in which
// order, what the result window shows, the messages of a failed comparison, and the temporary
// output file that never outlives the command.
#include <QAction>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "settings/Settings.h"
#include "tests/forms/support/CompareTestSupport.h"
#include "tests/forms/support/FormsTestSupport.h"

using namespace tandrel;
using namespace tandrel::test;

namespace {

// Drives the compare command against a fake platform, so that the two files, the command's output
// and its failures are all set by the test. The usual path is to prepare the platform through
// ComparisonFixture, call Start, select a file with ClickEntry and then call Compare, which hands
// back the text the result window showed. The order matters, because folders, code page and search
// hooks have to be in place before Start brings the program up from the settings. Afterwards the
// tests read what the fake platform recorded (runs, temporary files made) and which message boxes
// appeared. Each test builds a fixture of its own, so nothing carries over between them.
const std::string kTemp = "C:\\TEMP\\";

// The program with both panes restored from the settings and the temporary folder in place.
class ComparisonFixture {
 public:
  // No files are added here. Tests that keep the default folders use the a.txt and b.txt that
  // ProgramFixture supplies there, while a test that names other folders has to add its files
  // itself before Start. Path1 is the upper pane's folder and Path2 the lower one's.
  ComparisonFixture(const std::string& upperFolder = "C:\\Work\\Docs\\",
                    const std::string& lowerFolder = "E:\\Share\\Docs\\") {
    program.platform.AddFolder(kTemp);
    auto& key = program.platform.registry[kSettingsKey];
    key["Path1"] = RegValue{REG_SZ, upperFolder};
    key["Path2"] = RegValue{REG_SZ, lowerFolder};
  }

  bool Start() { return program.StartShown(); }
  TfrmMain& Main() { return program.Main(); }
  TfrmFC& FC() { return program.FC(); }
  FakePlatform& Platform() { return program.platform; }

  // True stands for the upper list throughout the fixture, and the upper pane is panel 0 in
  // PanelFolder.
  TListView* List(bool upper) { return upper ? Main().ListView1 : Main().ListView2; }

  // The namespace has to be spelled out, since this member's name hides the free function and an
  // unqualified call would not find it.
  bool ClickEntry(bool upper, const std::string& name) {
    return test::ClickEntry(Main(), List(upper), name);
  }

  // An empty optional means that the result window never opened, which is different from an
  // optional holding an empty string, where the window opened on empty output. The callback runs
  // while the window is open, the one moment at which modality, fonts or cursor of that state can
  // be observed.
  std::optional<QString> Compare(const std::function<void()>& whileOpen = {}) {
    return RunCompareCommand(Main(), FC(), whileOpen);
  }

  // The files left in the temporary folder.
  std::size_t TemporaryFiles() const { return program.platform.Find(kTemp)->children.size(); }

  // Built before the constructor body runs, which is why the body can already write to its
  // registry and folders.
  ProgramFixture program;
};

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. The two names must therefore change together.
class CompareTest : public QObject {
  Q_OBJECT

 private slots:
  void comparesTheSelectedFileWithItsNamesake_data();
  void comparesTheSelectedFileWithItsNamesake();
  void chosenFromTheFileMenu();
  void mainWindowTakesNoInputWhileTheResultIsShown();
  void failedComparisonSaysWhyAndLeavesNoFile_data();
  void failedComparisonSaysWhyAndLeavesNoFile();
  void outputIsShownAsText_data();
  void outputIsShownAsText();
  void secondComparisonShowsOnlyItsOwnOutput();
  void outputOfManyMegabytesIsShownWhole();
  void resultTextTakesTheChosenFont();
  void outputPastTheLimitIsShownInPartWithANote_data();
  void outputPastTheLimitIsShownInPartWithANote();
  void busyCursorWhileTheCommandRuns();
};

// The names hold characters that a shell would split, expand or run. They are expected to arrive
// as plain strings: in the last row the upper file has to be exactly C:\a;b|c\-r *.txt.
void CompareTest::comparesTheSelectedFileWithItsNamesake_data() {
  QTest::addColumn<std::string>("upperFolder");
  QTest::addColumn<std::string>("lowerFolder");
  QTest::addColumn<std::string>("name");
  QTest::addColumn<bool>("fromUpper");
  QTest::newRow("from the upper list")
      << std::string("C:\\Work\\Docs\\") << std::string("E:\\Share\\Docs\\") << std::string("a.txt")
      << true;
  // The selection is in the lower list here, yet the expected run is the same as in the row
  // before, so the order of the files follows the panes and not the list that was clicked.
  QTest::newRow("from the lower list, the upper file still first")
      << std::string("C:\\Work\\Docs\\") << std::string("E:\\Share\\Docs\\") << std::string("a.txt")
      << false;
  QTest::newRow("blanks and an ampersand")
      << std::string("C:\\My Documents & Notes\\") << std::string("E:\\Share\\Old copies\\")
      << std::string("minutes of the 3 & 4 May.txt") << false;
  QTest::newRow("quotes and a command substitution")
      << std::string("C:\\\"quoted\" 'dir'\\") << std::string("E:\\$(touch pwned)\\")
      << std::string("it's \"$(rm -rf x)\" `id`.txt") << true;
  QTest::newRow("shell operators and a leading dash")
      << std::string("C:\\a;b|c\\") << std::string("E:\\x>y<z\\") << std::string("-r *.txt")
      << false;
}

void CompareTest::comparesTheSelectedFileWithItsNamesake() {
  QFETCH(std::string, upperFolder);
  QFETCH(std::string, lowerFolder);
  QFETCH(std::string, name);
  QFETCH(bool, fromUpper);
  ComparisonFixture f(upperFolder, lowerFolder);
  f.Platform().AddFile(upperFolder + name, 5, 0, faArchive, "upper");
  f.Platform().AddFile(lowerFolder + name, 5, 0, faArchive, "lower");
  // The output is made from the contents of both entries, so the text in the window shows that the
  // right two files were found and that they came in the right order. Swapped files would give
  // "*** lower".
  f.Platform().compareOutput = [](const FakePlatform::Entry* upper,
                                  const FakePlatform::Entry* lower) {
    return "*** " + upper->contents + "\n--- " + lower->contents + "\n";
  };
  QVERIFY(f.Start());
  QCOMPARE(f.Main().PanelFolder(0), upperFolder);
  QCOMPARE(f.Main().PanelFolder(1), lowerFolder);
  QVERIFY(f.ClickEntry(fromUpper, name));
  TListView* acting = f.List(fromUpper);
  // Noted before the command runs, to be held against the selection after the window has closed.
  const int selected = acting->Items().Selected();

  bool modal = false;
  // Modality is recorded inside the callback because the window is hidden again by the time
  // Compare returns.
  const std::optional<QString> shown =
      f.Compare([&] { modal = QApplication::activeModalWidget() == &f.FC() && f.FC().isModal(); });

  QVERIFY(shown);
  QCOMPARE(*shown, QStringLiteral("*** upper\n--- lower\n"));
  QVERIFY(modal);
  QVERIFY(f.program.messageBoxes.shown.empty());
  // Each file whole, the upper pane's first, the output into a new file of the temporary
  // folder ...
  QCOMPARE(f.Platform().tempFilesMade.size(), std::size_t(1));
  // Index 0 is valid because a failed QCOMPARE leaves the function, so this line is reached with
  // exactly one entry.
  const std::string output = f.Platform().tempFilesMade[0];
  QVERIFY(output.starts_with(kTemp + "Tdl"));
  QCOMPARE(
      f.Platform().runs,
      (std::vector<FakePlatform::RunRecord>{{upperFolder + name, lowerFolder + name, output}}));
  // ... which is gone again.
  QCOMPARE(f.TemporaryFiles(), std::size_t(0));
  // The window is hidden and empty again; the list keeps its selection and the focus.
  QVERIFY(!f.FC().isVisible());
  QVERIFY(f.FC().RichEdit1->toPlainText().isEmpty());
  QCOMPARE(acting->Items().Selected(), selected);
  // The focus may come back only after further events have been handled, so the check is repeated
  // for a while instead of being made once.
  QTRY_COMPARE(f.Main().ActiveControl(), static_cast<QWidget*>(acting));
}

void CompareTest::chosenFromTheFileMenu() {
  ComparisonFixture f;
  QVERIFY(f.Start());
  TfrmMain& w = f.Main();
  RightClickEntry(w.ListView2, "a.txt");
  QVERIFY(w.PopupMenu1->isVisible());
  QVERIFY(w.M_P_Compare->isEnabled());

  std::optional<QString> shown;
  // The watch is set up before the menu item is chosen, because the window has opened and closed
  // by the time ChooseMenuItem returns. The text is copied while the window is open, as closing
  // empties it, and other modal widgets are passed over.
  ModalWatch watch([&](QWidget* dialog) {
    if (dialog == &f.FC()) shown = f.FC().RichEdit1->toPlainText();
  });
  ChooseMenuItem(w.PopupMenu1, w.M_P_Compare);

  // No compareOutput is set in this test, so this is the line the fake platform answers with by
  // itself.
  QCOMPARE(shown, std::optional<QString>(QStringLiteral("compared a.txt with a.txt\n")));
  QCOMPARE(f.Platform().runs.size(), std::size_t(1));
  QCOMPARE(f.Platform().runs[0].upper, std::string("C:\\Work\\Docs\\a.txt"));
  QCOMPARE(f.Platform().runs[0].lower, std::string("E:\\Share\\Docs\\a.txt"));
  QCOMPARE(f.TemporaryFiles(), std::size_t(0));
}

void CompareTest::mainWindowTakesNoInputWhileTheResultIsShown() {
  ComparisonFixture f;
  QVERIFY(f.Start());
  QVERIFY(f.ClickEntry(false, "a.txt"));
  TListView* upper = f.List(true);
  const int upperSelected = upper->Items().Selected();
  // The row is looked up by caption, so the test does not depend on how the list is sorted. -1
  // means not found and stops the test before a click is aimed at nothing.
  int row = -1;
  for (std::size_t i = 0; i < upper->Items().Count(); ++i)
    if (upper->Items()[i].Caption == "b.txt") row = static_cast<int>(i);
  QVERIFY(row >= 0);

  const std::optional<QString> shown = f.Compare([&] {
    // A click on the upper list, as the desktop delivers it.
    QAbstractItemView* view = upper->CurrentView();
    // The click goes to the main window's QWindow, where Qt applies modal blocking. Sent to the
    // view widget directly, it would be delivered past that check and the test would prove
    // nothing. The position therefore has to be in main window coordinates.
    const QPoint at = view->viewport()->mapTo(&f.Main(), EntryCentre(view, row));
    QTest::mouseClick(f.Main().windowHandle(), Qt::LeftButton, {}, at);
  });

  QVERIFY(shown);
  QCOMPARE(upper->Items().Selected(), upperSelected);
  QTRY_COMPARE(f.Main().ActiveControl(), static_cast<QWidget*>(f.List(false)));
}

namespace {

enum class Failure { StartFails, NoTemporaryFile, OutputUnreadable, NoMemory, OlderFamilyTooLong };

}  // namespace

// Lets Failure be a column type of the test table. The macro has to stand at global scope, which
// is why the unnamed namespace is closed before it.
Q_DECLARE_METATYPE(Failure)

void CompareTest::failedComparisonSaysWhyAndLeavesNoFile_data() {
  QTest::addColumn<Failure>("failure");
  QTest::addColumn<QString>("message");
  // This is the one row whose message carries a code, and the 2 is the value the test puts into
  // compareStartError. The text says that the comparison failed. The last two rows have their own
  // wording: no memory could be obtained, and the folders are nested too deeply.
  QTest::newRow("the compare command cannot start")
      << Failure::StartFails << QStringLiteral("比較に失敗しました． code=2");
  QTest::newRow("no temporary file can be made")
      << Failure::NoTemporaryFile << QStringLiteral("比較に失敗しました．");
  QTest::newRow("the output cannot be read")
      << Failure::OutputUnreadable << QStringLiteral("比較に失敗しました．");
  QTest::newRow("no memory for the output")
      << Failure::NoMemory << QStringLiteral("メモリを確保できません．");
  QTest::newRow("older system family, command line too long")
      << Failure::OlderFamilyTooLong << QStringLiteral("ディレクトリの階層が深すぎます．");
}

void CompareTest::failedComparisonSaysWhyAndLeavesNoFile() {
  QFETCH(Failure, failure);
  QFETCH(QString, message);
  // Deep enough to make the older family's command line too long.
  const std::string upper = "C:\\Quarterly reports of the northern branch, final versions\\";
  // With r.txt added, the two paths come to 65 and 49 characters, 114 together. Shortening the
  // folder names can make the row for the older family lose its meaning.
  const std::string lower = "E:\\Share\\Quarterly reports, the copies kept\\";
  ComparisonFixture f(upper, lower);
  f.Platform().AddFile(upper + "r.txt", 5, 0, faArchive, "upper");
  f.Platform().AddFile(lower + "r.txt", 5, 0, faArchive, "lower");
  QVERIFY(f.Start());
  QVERIFY(f.ClickEntry(true, "r.txt"));
  // The fault is switched on after Start and the selection, so that the program comes up on a
  // healthy platform and the comparison is what meets it. The last case also requires the system
  // family to be looked up after the start.
  switch (failure) {
    case Failure::StartFails:
      f.Platform().compareStartError = 2;
      break;
    case Failure::NoTemporaryFile:
      f.Platform().failTempFile = true;
      break;
    case Failure::OutputUnreadable:
      f.Platform().removeOutputOnCompare = true;
      break;
    case Failure::NoMemory:
      f.Platform().forcedReadResult = ReadResult::NoMemory;
      break;
    case Failure::OlderFamilyTooLong:
      f.Platform().SetPlatformId(VER_PLATFORM_WIN32_WINDOWS);
      break;
  }

  const std::optional<QString> shown = f.Compare();

  QVERIFY(!shown);
  QVERIFY(!f.FC().isVisible());
  // Exactly one box with a single OK button: a second message for the same failure would break
  // this as well.
  QCOMPARE(f.program.messageBoxes.shown,
           (std::vector<FakeMessageBox::Shown>{{message.toStdString(), MB_OK}}));
  QCOMPARE(f.TemporaryFiles(), std::size_t(0));
}

void CompareTest::outputIsShownAsText_data() {
  QTest::addColumn<QByteArray>("output");
  QTest::addColumn<bool>("cp932");
  QTest::addColumn<QString>("text");
  QTest::newRow("empty") << QByteArray() << false << QString();
  QTest::newRow("lines and tabs") << QByteArray("--- a\n+++ b\n@@\n-x\t1\n+x\t2\n") << false
                                  << QStringLiteral("--- a\n+++ b\n@@\n-x\t1\n+x\t2\n");
  // The length is given because a QByteArray built from a plain literal ends at its first zero
  // byte. Here 23 counts both zeros and the final line end; with a smaller number the row would
  // lose its tail unnoticed.
  QTest::newRow("zero bytes drawn as marks") << QByteArray("shown\nshown too\0shown\0\n", 23)
                                             << false << QStringLiteral("shown\nshown too\u2400shown\u2400\n");
  QTest::newRow("a zero byte first") << QByteArray("\0shown", 6) << false
                                     << QStringLiteral("\u2400shown");
  QTest::newRow("a zero byte in the layer's code page")
      << QByteArray("\x94\xe4\x8a\x72\0\x8c\x8b\x89\xca\n", 10) << true
      << QStringLiteral("比較\u2400結果\n");
  // In UTF-8 the byte E9 announces a longer sequence, but a blank follows, and FF and FE never
  // occur at all. Each of the three becomes one replacement character and the text around them
  // stays.
  QTest::newRow("bytes that are not text") << QByteArray("caf\xE9 \xFF\xFE end\n") << false
                                           << QStringLiteral("caf\uFFFD \uFFFD\uFFFD end\n");
  QTest::newRow("the layer's code page")
      << QByteArray("\x94\xe4\x8a\x72\x8c\x8b\x89\xca\n") << true << QStringLiteral("比較結果\n");
}

void CompareTest::outputIsShownAsText() {
  QFETCH(QByteArray, output);
  QFETCH(bool, cp932);
  QFETCH(QString, text);
  ComparisonFixture f;
  if (cp932) f.Platform().SetCodePage(FakePlatform::CodePage::Cp932);
  // The conversion goes by the array's length, so zero bytes inside the output reach the program.
  f.Platform().compareOutput = [&](const FakePlatform::Entry*, const FakePlatform::Entry*) {
    return output.toStdString();
  };
  QVERIFY(f.Start());
  QVERIFY(f.ClickEntry(true, "a.txt"));

  const std::optional<QString> shown = f.Compare();

  QVERIFY(shown);  // an empty output still opens the window
  QCOMPARE(*shown, text);
  QVERIFY(f.program.messageBoxes.shown.empty());
  QCOMPARE(f.TemporaryFiles(), std::size_t(0));
}

void CompareTest::secondComparisonShowsOnlyItsOwnOutput() {
  ComparisonFixture f;
  int run = 0;
  // The counter rises with each run of the command, so the expected "run 1" and "run 2" also show
  // that one comparison starts the command once. Text left from the first comparison would appear
  // in front of the second.
  f.Platform().compareOutput = [&](const FakePlatform::Entry*, const FakePlatform::Entry*) {
    return "output of run " + std::to_string(++run) + "\n";
  };
  QVERIFY(f.Start());

  QVERIFY(f.ClickEntry(true, "a.txt"));
  QCOMPARE(f.Compare(), std::optional<QString>(QStringLiteral("output of run 1\n")));
  QVERIFY(f.ClickEntry(false, "a.txt"));
  QCOMPARE(f.Compare(), std::optional<QString>(QStringLiteral("output of run 2\n")));
  QCOMPARE(f.TemporaryFiles(), std::size_t(0));
}

void CompareTest::outputOfManyMegabytesIsShownWhole() {
  std::string output;
  // The loop stops with the first line that passes 20 MiB, and the spare MiB keeps that line from
  // forcing a reallocation.
  output.reserve(21u << 20);
  for (int i = 0; output.size() < (20u << 20); ++i)
    output += "+line " + std::to_string(i) + " of a long changed text, as the command prints it\n";
  ComparisonFixture f;
  f.Platform().compareOutput = [&](const FakePlatform::Entry*, const FakePlatform::Entry*) {
    return output;
  };
  QVERIFY(f.Start());
  QVERIFY(f.ClickEntry(true, "a.txt"));

  QElapsedTimer clock;
  qint64 untilShown = -1;
  clock.start();
  // The time is taken when the window is open, so closing it and copying its text out do not
  // count.
  const std::optional<QString> shown = f.Compare([&] { untilShown = clock.elapsed(); });

  QVERIFY(shown);
  qInfo("%zu bytes of output shown after %lld ms", output.size(), untilShown);
  QVERIFY(untilShown < 60'000);
  // Bytes and characters can be compared one to one because the output is plain ASCII. No limit is
  // set in this test, so the window's own default has to let more than 20 MiB through.
  QCOMPARE(shown->size(), qsizetype(output.size()));
  QVERIFY(*shown == QString::fromStdString(output));
}

void CompareTest::resultTextTakesTheChosenFont() {
  ComparisonFixture f;
  QVERIFY(f.Start());
  TfrmFC& fc = f.FC();
  const QFont before = fc.font();
  QFont chosen = f.Main().font();
  // The size must differ from the present one, otherwise the checks could not tell the chosen font
  // from an unchanged one.
  chosen.setPointSize(chosen.pointSize() + 5);
  f.Main().SetFontDialog([&](const QFont&, QWidget*) { return std::optional<QFont>(chosen); });
  f.Main().M_V_Font->trigger();
  QVERIFY(f.ClickEntry(true, "a.txt"));

  QFont text, window, ok, print;
  const std::optional<QString> shown = f.Compare([&] {
    text = fc.RichEdit1->font();
    window = fc.font();
    ok = fc.Button1->font();
    print = fc.Button2->font();
  });

  QVERIFY(shown);
  // Just the result text follows the choice; the window and its two buttons keep the font they had
  // before.
  QCOMPARE(text, chosen);
  QCOMPARE(window, before);
  QCOMPARE(ok, before);
  QCOMPARE(print, before);
}

void CompareTest::outputPastTheLimitIsShownInPartWithANote_data() {
  QTest::addColumn<QString>("output");
  QTest::addColumn<int>("limit");
  QTest::addColumn<QString>("shownPart");
  QTest::addColumn<QString>("note");
  // The output is exactly 8 bytes long, so a limit that is reached but not passed cuts nothing.
  QTest::newRow("within the limit: whole, no note")
      << QStringLiteral("< a\n> b\n") << 8 << QStringLiteral("< a\n> b\n") << QString();
  // The lines take 8, 9 and 8 bytes, 25 in all. Two of them fit into 20, so 17 bytes are shown and
  // the note gives 8 bytes and one line as left out.
  QTest::newRow("whole lines up to the limit")
      << QStringLiteral("< first\n> second\n< third\n") << 20 << QStringLiteral("< first\n> second\n")
      << QStringLiteral("（比較結果が大きすぎるため，最初の 17 バイト（2 行）だけを表示しています．"
                        "残りの 8 バイト（1 行）は表示していません．）");
  QTest::newRow("a line that ends at the limit is shown")
      << QStringLiteral("< first\n> second\n< third\n") << 17 << QStringLiteral("< first\n> second\n")
      << QStringLiteral("（比較結果が大きすぎるため，最初の 17 バイト（2 行）だけを表示しています．"
                        "残りの 8 バイト（1 行）は表示していません．）");
  QTest::newRow("a line ending one byte past the limit is left out")
      << QStringLiteral("< first\n> second\n< third\n") << 16 << QStringLiteral("< first\n")
      << QStringLiteral("（比較結果が大きすぎるため，最初の 8 バイト（1 行）だけを表示しています．"
                        "残りの 17 バイト（2 行）は表示していません．）");
  // Without a line end to stop at, the cut falls between characters. Each takes 3 bytes in UTF-8,
  // so a limit of 8 leaves room for two, 6 bytes, and 9 remain. The part gets a line end of its
  // own so that the closing note starts on a new line, and the cut line counts as one on both
  // sides.
  QTest::newRow("one line cut between characters")
      << QStringLiteral("あいうえお") << 8 << QStringLiteral("あい\n")
      << QStringLiteral("（比較結果が大きすぎるため，最初の 6 バイト（1 行）だけを表示しています．"
                        "残りの 9 バイト（1 行）は表示していません．）");
  // Each line is 2,000 bytes with its line end, so two fit into 4500 and the numbers are long
  // enough to need the separator.
  QTest::newRow("thousands grouped")
      << QString(QStringLiteral("x").repeated(1999) + QStringLiteral("\n")).repeated(3) << 4500
      << QString(QStringLiteral("x").repeated(1999) + QStringLiteral("\n")).repeated(2)
      << QStringLiteral("（比較結果が大きすぎるため，最初の 4,000 バイト（2 行）だけを表示しています．"
                        "残りの 2,000 バイト（1 行）は表示していません．）");
}

void CompareTest::outputPastTheLimitIsShownInPartWithANote() {
  QFETCH(QString, output);
  QFETCH(int, limit);
  QFETCH(QString, shownPart);
  QFETCH(QString, note);
  ComparisonFixture f;
  f.Platform().compareOutput = [&](const FakePlatform::Entry*, const FakePlatform::Entry*) {
    return output.toStdString();
  };
  QVERIFY(f.Start());
  // The limit counts bytes of the command's output, not characters. A small one lets a few short
  // lines stand for a huge result.
  f.FC().SetShownOutputLimit(static_cast<std::size_t>(limit));
  QVERIFY(f.ClickEntry(true, "a.txt"));
  const std::optional<QString> shown = f.Compare();
  QVERIFY(shown);
  // The note both opens and ends the text: it is seen at once and where the part ends.
  QCOMPARE(*shown, note.isEmpty() ? shownPart : note + QLatin1Char('\n') + shownPart + note);
  QVERIFY(f.program.messageBoxes.shown.empty());
}

void CompareTest::busyCursorWhileTheCommandRuns() {
  ComparisonFixture f;
  std::optional<Qt::CursorShape> duringCompare;
  f.Platform().compareOutput = [&](const FakePlatform::Entry*, const FakePlatform::Entry*) {
    // The optional stays empty if there is no override cursor or the command never runs, and the
    // comparison at the end fails in both cases.
    if (const QCursor* cursor = QGuiApplication::overrideCursor()) duringCompare = cursor->shape();
    return std::string("< a\n");
  };
  std::vector<Qt::CursorShape> duringSearches;
  // Set before Start, as the searches made while the program comes up are the ones checked. A
  // search without an override cursor is noted as an arrow, so that it counts against the check
  // instead of going missing.
  f.Platform().onSearch = [&](const std::string&) {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    duringSearches.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
  };
  QVERIFY(f.Start());
  // Every reading of a folder, for the trees and the lists, from the start on, runs under the
  // busy cursor.
  QVERIFY(!duringSearches.empty());
  // The check for an empty list comes first because all_of is true for an empty range.
  QVERIFY(std::all_of(duringSearches.begin(), duringSearches.end(),
                      [](Qt::CursorShape shape) { return shape == Qt::WaitCursor; }));
  QVERIFY(f.ClickEntry(true, "a.txt"));
  bool ordinaryCursorWhileShown = false;
  QVERIFY(f.Compare([&] { ordinaryCursorWhileShown = QGuiApplication::overrideCursor() == nullptr; }));
  QCOMPARE(duringCompare, std::optional<Qt::CursorShape>(Qt::WaitCursor));
  QVERIFY(ordinaryCursorWhileShown);
  // An override cursor that was set but not restored would still be in force here.
  QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below.
QTEST_MAIN(CompareTest)
#include "test_compare.moc"
