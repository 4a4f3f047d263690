// SPDX-License-Identifier: GPL-3.0-or-later
// Times the compare result window with a large output: the output bytes are put into the
// window the way the compare command puts them, the window is shown, and the clock stops once
// the first picture of it is painted. A second case is one long line, scrolled sideways page
// by page, each page painted before the next.
//
//   tandrel-result-bench lines [megabytes]    many short lines (default 20 MB)
//   tandrel-result-bench line [megabytes]     one line (default 4 MB), then 40 sideways pages
//
// Prints the times and the process's peak memory. Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "forms/FC.h"
#include "platform/posix/PosixPlatform.h"

using namespace tandrel;

namespace {

// What diff prints for two files whose every line differs, `bytes` long.
std::string ManyLines(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 100);
  for (std::size_t n = 1; out.size() < bytes; ++n) {
    out += std::to_string(n) + "c" + std::to_string(n) + "\n< upper line " +
           std::to_string(n * 7919) + " of the first file, with some words after it\n---\n> lower line " +
           std::to_string(n * 104729) + " of the second file, with other words\n";
  }
  return out;
}

std::string OneLine(std::size_t bytes) {
  std::string out = "1c1\n< ";
  for (std::size_t n = 0; out.size() < bytes; ++n) out += "word" + std::to_string(n % 1000) + ' ';
  out += "\n---\n> other\n";
  return out;
}

double PeakMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string mode = argc > 1 ? argv[1] : "lines";
  if (mode != "lines" && mode != "line") {
    std::fprintf(stderr, "usage: tandrel-result-bench lines|line [megabytes]\n");
    return 2;
  }
  const double megabytes = argc > 2 ? std::atof(argv[2]) : (mode == "lines" ? 20.0 : 4.0);
  QApplication app(argc, argv);
  PosixPlatform platform({DriveEntry{'C', "/", DRIVE_FIXED}});
  const auto bytes = static_cast<std::size_t>(megabytes * 1024 * 1024);
  const std::string output = mode == "lines" ? ManyLines(bytes) : OneLine(bytes);

  TfrmFC window;
  std::string handedOver = output;  // the compare command hands its output over
  QElapsedTimer clock;
  clock.start();
  window.ShowResult(platform, std::move(handedOver));
  const double filled = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  window.show();
  while (!window.windowHandle() || !window.windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  window.RichEdit1->viewport()->repaint();
  const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  std::printf("%s, %.1f MB of output: shown and painted in %.1f ms (the text put in after %.1f ms)\n",
              mode.c_str(), static_cast<double>(output.size()) / (1024.0 * 1024.0), shown, filled);

  if (mode == "line") {
    QScrollBar* bar = window.RichEdit1->horizontalScrollBar();
    double worst = 0;
    clock.restart();
    for (int page = 0; page < 40; ++page) {
      QElapsedTimer one;
      one.start();
      bar->setValue(bar->value() + bar->pageStep());
      window.RichEdit1->viewport()->repaint();
      worst = std::max(worst, static_cast<double>(one.nsecsElapsed()) / 1e6);
    }
    std::printf("40 sideways pages (to %d of %d pixels) in %.1f ms, worst page %.1f ms\n",
                bar->value(), bar->maximum(), static_cast<double>(clock.nsecsElapsed()) / 1e6, worst);
    // To the far end of the line and back, as a drag of the scroll bar does.
    clock.restart();
    bar->setValue(bar->maximum());
    window.RichEdit1->viewport()->repaint();
    bar->setValue(bar->maximum() / 2);
    window.RichEdit1->viewport()->repaint();
    std::printf("to the end of the line and to its middle in %.1f ms\n",
                static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  std::printf("peak memory %.0f MB\n", PeakMegabytes());
  return 0;
}
