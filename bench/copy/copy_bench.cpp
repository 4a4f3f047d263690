// SPDX-License-Identifier: GPL-3.0-or-later
// Copies one file the way the copy commands do, for timing against cp side by side (see
// run.sh): the whole copy into a temporary file beside the target, written to the disk, then
// renamed over the target.
//
//   tandrel-copy-bench [--direct] SOURCE TARGET
//
// By default the copy runs as the window runs it: on a thread of its own, its progress read by
// the progress window, which shows after half a second (on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise). --direct copies on this thread with no one watching. Exits
// with 1 when the copy fails. The copy's own time, without the start of the process (and of
// Qt, which the program has long done when it copies), goes to standard error, and is appended
// as "window SECONDS" or "direct SECONDS" to the file $TANDREL_COPY_TIMES when that is set.
#include <QApplication>
#include <QLabel>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/CopyProgress.h"
#include "platform/posix/PosixPlatform.h"

using namespace tandrel;

namespace {

std::string DrivePathOf(const PosixPlatform& platform, const char* hostPath, bool mayBeMissing) {
  std::string path = hostPath;
  if (char* real = ::realpath(hostPath, nullptr)) {
    path = real;
    std::free(real);
  } else if (mayBeMissing) {
    // The folder exists, the file need not.
    const std::string text = hostPath;
    const std::size_t slash = text.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : text.substr(0, slash);
    if (char* realFolder = ::realpath(folder.c_str(), nullptr)) {
      path = std::string(realFolder) + "/" + text.substr(slash == std::string::npos ? 0 : slash + 1);
      std::free(realFolder);
    }
  }
  return platform.DrivePath(path).value_or("");
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int first = 1;
  const bool direct = argc > 1 && std::strcmp(argv[1], "--direct") == 0;
  if (direct) ++first;
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: %s [--direct] SOURCE TARGET\n", argv[0]);
    return 2;
  }
  PosixPlatform platform;
  const std::string source = DrivePathOf(platform, argv[first], false);
  const std::string target = DrivePathOf(platform, argv[first + 1], true);
  if (source.empty() || target.empty()) {
    std::fprintf(stderr, "paths outside every drive\n");
    return 2;
  }
  // The copy's own time goes to standard error, apart from the start of the process.
  const auto report = [direct](std::chrono::steady_clock::time_point start, bool ok) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "copy: %.3f s\n", took.count());
    if (const char* times = std::getenv("TANDREL_COPY_TIMES")) {
      if (std::FILE* out = std::fopen(times, "a")) {
        std::fprintf(out, "%s %.6f\n", direct ? "direct" : "window", took.count());
        std::fclose(out);
      }
    }
    return ok ? 0 : 1;
  };
  if (direct) {
    const auto start = std::chrono::steady_clock::now();
    return report(start, platform.CopyFile(source, target));
  }

  QApplication app(argc, argv);
  // A shown window with text, painted once, as the program's main window is long before it
  // copies: fonts and styles are loaded before the clock starts.
  QLabel owner(QStringLiteral("Tandrel"));
  owner.show();
  QApplication::processEvents();
  WatchedCopyMaker maker(&owner);
  const auto start = std::chrono::steady_clock::now();
  MadeCopy made = maker.Make(platform, source, target);
  return report(start, made.copy && made.copy->Commit());
}
