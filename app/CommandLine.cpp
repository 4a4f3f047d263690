// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace tandrel {

namespace {

// Turns argv into a CommandLine before any Qt application object exists, and refuses bad input
// with one line on standard error and exit code 2. Qt's parser checks the options and answers
// which are set, while patterns and folders are read a second time from argv itself, so that names
// that are not valid text keep their bytes. Both readings must agree on which options take a
// value. Once exitCode is set the result is returned at once, and its other fields may be only
// partly filled. AddedTo joins the exclusion read here with the stored one.
constexpr int kBadArguments = 2;

// The options that QApplication takes for itself; they are left to it. The first ones take a
// value.
const char* const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme",
                                       "plugin",   "qwindowgeometry",    "qwindowicon",
                                       "qwindowtitle", "display",        "geometry",
                                       "style",    "stylesheet",         "session",
                                       "qmljsdebugger"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
// The program's own options that take a value.
const char* const kOwnValueOptions[] = {"exclude"};

void PrintLine(std::FILE* stream, const std::string& text) {
  std::fputs(text.c_str(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

// Answers the exit code, so that a caller prints the message and sets exitCode in one statement.
int Fail(const std::string& message) {
  PrintLine(stderr, "Tandrel: " + message);
  return kBadArguments;
}

// The arguments that are folders, as the bytes they came in (a name need not be valid text):
// what is neither an option nor an option's value, and everything after "--".
std::vector<std::string> FolderArguments(int argc, char** argv) {
  // Holds bare names, without dashes. An option that takes a value as its own argument must be in
  // one of the two tables, or that value would be taken for a folder.
  std::set<std::string> valued(std::begin(kQtValueOptions), std::end(kQtValueOptions));
  valued.insert(std::begin(kOwnValueOptions), std::end(kOwnValueOptions));
  std::vector<std::string> folders;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An empty argument and a lone "-" are shorter than two characters, so they count as folders
    // and not as options.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      folders.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else {
      // Drops the leading dashes, so -platform and --platform are one name here, as they are to
      // the parser. In "-platform offscreen /a" the name is in the set, offscreen is stepped over
      // and only /a is a folder. "--platform=offscreen" carries its value and steps over nothing.
      const std::string name = arg.substr(arg.find_first_not_of('-'));
      if (name.find('=') == std::string::npos && valued.count(name)) ++i;  // its value
    }
  }
  return folders;
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv, const PosixPlatform& platform) {
  CommandLine line;
  QCommandLineParser parser;
  // Qt's own options are single-dash words (-platform offscreen).
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(
      QStringLiteral("Keeps two folders in step by hand: two panes, each a folder tree and a "
                     "list whose files are marked against the other pane's folder, and whose "
                     "folders show whether their namesakes hold the same all the way down.\n"
                     "In a list, Ctrl with the double click or Ctrl+Enter opens a folder and its "
                     "namesake in both panes; Ctrl+Backspace goes up one level in both."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  // The syntax texts of the two arguments are two halves of one: "[UPPER" and "[LOWER]]" read
  // together in the usage line as "[UPPER [LOWER]]".
  parser.addPositionalArgument(
      QStringLiteral("UPPER"),
      QStringLiteral("Folder of the upper pane, in place of the stored one: a path (absolute "
                     "or relative) or a drive path such as C:\\Work\\."),
      QStringLiteral("[UPPER"));
  parser.addPositionalArgument(QStringLiteral("LOWER"),
                               QStringLiteral("Folder of the lower pane, likewise."),
                               QStringLiteral("[LOWER]]"));
  const QCommandLineOption exclude(
      QStringLiteral("exclude"),
      QStringLiteral("Leave entries matching PATTERN out of the plan of a pair, after the stored "
                     "patterns (may be given again): a glob on the name, compared as the marks "
                     "compare names (a to z as A to Z); a trailing backslash for folders only, "
                     "a backslash inside for a path below the pair's folders, a leading ! to "
                     "take an entry back in."),
      QStringLiteral("PATTERN"));
  const QCommandLineOption excludeGit(
      QStringLiteral("exclude-git"),
      QStringLiteral("Leave out what Git ignores as well (every .gitignore on the way down and "
                     ".git/info/exclude, by Git's own rules)."));
  const QCommandLineOption plan(
      QStringLiteral("plan"),
      QStringLiteral("Print, with no window, what would bring UPPER and LOWER in step, one line a "
                     "file below them: '> path' to copy down, '< path' to copy up, '? path' for "
                     "a pair whose direction cannot be told. Folders in a path are separated by "
                     "a backslash. A byte of a name that is a control character, a backslash, "
                     "or no part of valid UTF-8 is written \\# and three octal digits (\\#012 "
                     "for a line feed, \\#134 for a backslash), and so is a # that begins a "
                     "name (\\#043) and a > after ' -' (\\#076): each line is one entry, and "
                     "leads back to the exact name. Exits 0 when nothing differs, 1 when "
                     "something does, 2 on trouble (a folder that cannot be read, or UPPER and "
                     "LOWER the same folder or one inside the other)."));
  const QCommandLineOption null(
      QStringList{QStringLiteral("0"), QStringLiteral("null")},
      QStringLiteral("With --plan: each entry as its action, a NUL byte, its path and a NUL "
                     "byte, with no escapes: the names' own bytes, folders separated by '/' "
                     "(for xargs -0 and the like)."));
  parser.addOption(plan);
  parser.addOption(null);
  parser.addOption(exclude);
  parser.addOption(excludeGit);
  // Registered so that the parser does not refuse them as unknown. The value name makes it take
  // the next argument as the option's value, in step with FolderArguments.
  for (const char* name : kQtValueOptions) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  // With no value name, the argument after such a flag is read on its own.
  for (const char* name : kQtFlagOptions) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  QStringList arguments;
  // Text for the parser alone, with the program's name first as parse() expects. Bytes that do not
  // decode can be lost here, so no pattern or folder is taken from this list.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // parse() only reports an error, where process() would end the program by itself.
  if (!parser.parse(arguments)) {
    line.exitCode = Fail(parser.errorText().toStdString());
    return line;
  }
  // Help and version are answered before patterns and folders are checked, so --help with three
  // folders still prints the help and gives 0.
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    QString text = parser.helpText();
    // With no application object Qt has no program name to show and puts this placeholder in the
    // usage line.
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("Tandrel"));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    line.exitCode = 0;
    return line;
  }
  if (parser.isSet(version)) {
    PrintLine(stdout, "Tandrel " TANDREL_VERSION);
    line.exitCode = 0;
    return line;
  }

  // The patterns as the bytes they came in, in order.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    // Steps onto the value, so that a value of "--" is kept as a pattern and does not end the
    // loop. The parser has already refused an --exclude with nothing after it.
    if ((arg == "--exclude" || arg == "-exclude") && i + 1 < argc) {
      line.exclude.Patterns.emplace_back(argv[++i]);
    } else if (arg.rfind("--exclude=", 0) == 0 || arg.rfind("-exclude=", 0) == 0) {
      // Cuts at the first '=', so "--exclude=a=b" gives the pattern "a=b".
      line.exclude.Patterns.push_back(arg.substr(arg.find('=') + 1));
    }
  }
  // Checked one by one, so that the message can name the pattern refused: one with a ';' in it, or
  // one in which SplitPatterns finds nothing.
  for (const std::string& pattern : line.exclude.Patterns)
    if (pattern.find(';') != std::string::npos || SplitPatterns(pattern).empty()) {
      line.exitCode = Fail("'" + pattern + "' is no pattern: give one pattern, without ';', "
                           "to each --exclude");
      return line;
    }
  line.exclude.Git = parser.isSet(excludeGit);

  const std::vector<std::string> folders = FolderArguments(argc, argv);
  if (folders.size() > 2) {
    // Index 2 is the first folder too many, and the size test above makes sure it is there.
    line.exitCode = Fail("too many folders, from '" + folders[2] +
                         "' on: give at most an upper and a lower folder");
    return line;
  }
  line.plan = parser.isSet(plan);
  if (line.plan && folders.size() != 2) {
    line.exitCode = Fail("--plan needs two folders, the upper and the lower one");
    return line;
  }
  line.null = parser.isSet(null);
  if (line.null && !line.plan) {
    line.exitCode = Fail("--null goes with --plan only");
    return line;
  }
  // Position gives the pane: the first folder goes to upper, the second to lower. The refusal of
  // more than two folders keeps the index within this table, and a pane with no folder given keeps
  // its empty path.
  std::string* const given[] = {&line.folders.upper, &line.folders.lower};
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const PosixPlatform::FolderArgument folder = platform.ResolveFolderArgument(folders[i]);
    switch (folder.outcome) {
      case PosixPlatform::FolderArgument::Folder:
        *given[i] = folder.drivePath;
        break;
      case PosixPlatform::FolderArgument::NotAFolder:
        // A nonzero error is a system error number and its text becomes the reason; with 0 there
        // is none to give, and the plain wording is used.
        line.exitCode = Fail(folder.error == 0 ? "'" + folders[i] + "' is not a folder"
                                               : "'" + folders[i] + "' cannot be opened: " +
                                                     std::strerror(folder.error));
        return line;
      case PosixPlatform::FolderArgument::NoDrive:
        line.exitCode = Fail("'" + folders[i] + "' is on no drive");
        return line;
    }
  }
  return line;
}

// Works on a copy, so the stored settings stay as they are. Git can be switched on from the
// command line but not off: a stored true stays true.
ExcludeSettings AddedTo(const ExcludeSettings& stored, const ExcludeSettings& given) {
  ExcludeSettings joined = stored;
  joined.Patterns.insert(joined.Patterns.end(), given.Patterns.begin(), given.Patterns.end());
  joined.Git = stored.Git || given.Git;
  return joined;
}

}  // namespace tandrel
