// SPDX-License-Identifier: GPL-3.0-or-later
// The window's share of showing a large folder: the same folder is listed by the list
// routine alone (fill: read, sort, mark against an empty folder) and shown by the program's
// window (window: started with the folder stored as the lower pane's, until the window is
// painted with it). Run both side by side, for example with hyperfine:
//
//   tandrel-window-bench make FOLDER [entries]   makes FOLDER with entries files (1,000,000)
//   tandrel-window-bench fill FOLDER             the list routine alone
//   tandrel-window-bench window FOLDER [WAY]     the program's window; WAY (one, threads or
//                                                ring) makes it read entries' details that
//                                                way instead of its own choice
//   tandrel-window-bench menu FOLDER [seconds]   the window showing FOLDER while one of its
//                                                files is touched 5 times a second: how long
//                                                a menu takes to open (asked 4 times a second
//                                                from another thread), over 30 seconds
//   tandrel-window-bench f5 FOLDER               the window's memory as it shows FOLDER, and
//                                                its peak while F5 reads both lists again
//   tandrel-window-bench f5-fill FOLDER          the same with both lists filled anew at once,
//                                                as a pane's first fill does
//   tandrel-window-bench pair UPPER LOWER [N]    the window over two folders of one parent,
//                                                then N times F5: time, processor time and
//                                                resident memory per entry after each
//
// Each prints its time and the process's peak memory. The window runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise, with a settings file of its own.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QShortcut>
#include <QWindow>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/FileList.h"
#include "core/Marking.h"
#include "widgets/ListViews.h"
#include "forms/MainFrm.h"
#include "platform/MemoryUse.h"
#include "forms/Startup.h"
#include "platform/regfile/Registry.h"
#include "platform/posix/PosixPlatform.h"
#include "settings/Settings.h"

using namespace tandrel;

namespace {

double PeakMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

class NoMessageBox : public MessageBoxService {
 public:
  int MessageBox(const std::string& text, unsigned) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return IDOK;
  }
};

int Usage() {
  std::fprintf(stderr,
               "usage: tandrel-window-bench make FOLDER [entries] | fill FOLDER | window FOLDER [one|threads|ring] |"
               " menu FOLDER [seconds] | f5 FOLDER | f5-fill FOLDER | pair UPPER LOWER [presses]\n");
  return 2;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double StatusMegabytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.compare(0, prefix.size(), prefix) == 0)
      return std::atof(line.c_str() + prefix.size()) / 1024.0;
  return 0;
}

// Starts the peak memory (VmHWM) afresh from the memory in use now.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

void SpinFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// The window running, the lower pane showing a folder.
struct Running {
  std::string config;
  std::unique_ptr<PosixPlatform> platform;
  NoMessageBox messages;
  std::unique_ptr<ProgramWindows> windows;
  ~Running() {
    windows.reset();
    const std::string reg = config + "/Quorrin/Tandrel.reg";
    ::unlink(reg.c_str());
    ::rmdir((config + "/Quorrin").c_str());
    ::rmdir(config.c_str());
  }
};

int Make(const std::string& folder, long entries) {
  if (::mkdir(folder.c_str(), 0755) != 0) {
    std::perror(folder.c_str());
    return 1;
  }
  char name[64];
  for (long i = 0; i < entries; ++i) {
    // Names of mixed length, as a real folder has.
    std::snprintf(name, sizeof name, "/file %07ld%s.txt", i * 7919 % entries,
                  i % 3 == 0 ? " copy" : "");
    const int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    ::close(fd);
  }
  return 0;
}

// The drive that holds the folder: its parent, so that the folder is a child of the root.
struct Place {
  std::string root, name;
};
Place PlaceOf(const std::string& folder) {
  char resolved[PATH_MAX];
  if (!::realpath(folder.c_str(), resolved)) return {};
  const std::string path = resolved;
  const std::size_t slash = path.rfind('/');
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

int Fill(const std::string& folder) {
  const Place place = PlaceOf(folder);
  if (place.name.empty()) return Usage();
  PosixPlatform platform({DriveEntry{'C', place.root, DRIVE_FIXED}});
  QElapsedTimer clock;
  clock.start();
  ListItems upper, lower;
  FillFileList(platform, "C:\\" + place.name + "\\", lower);
  MarkListPair(upper, lower);
  std::printf("fill: %zu entries in %.1f ms, peak memory %.0f MB\n", lower.Count(),
              static_cast<double>(clock.nsecsElapsed()) / 1e6, PeakMegabytes());
  return 0;
}

int Window(int argc, char** argv, const std::string& folder, const std::string& way) {
  const Place place = PlaceOf(folder);
  if (place.name.empty()) return Usage();
  SearchDetails details = SearchDetails::Auto;
  if (way == "one") details = SearchDetails::OneAtATime;
  else if (way == "threads") details = SearchDetails::Threads;
  else if (way == "ring") details = SearchDetails::Ring;
  else if (!way.empty()) return Usage();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  char config[] = "/tmp/tandrel-window-bench-XXXXXX";
  if (!::mkdtemp(config)) return 1;
  ::setenv("XDG_CONFIG_HOME", config, 1);

  QElapsedTimer clock;
  clock.start();
  QApplication app(argc, argv);
  PosixPlatform platform({DriveEntry{'C', place.root, DRIVE_FIXED}});
  platform.SetSearchDetails(details);
  {
    const auto key = platform.OpenCurrentUserKey(kSettingsKey);
    key->Set("Path1", RegValue{REG_SZ, "C:\\"});
    key->Set("Path2", RegValue{REG_SZ, "C:\\" + place.name + "\\"});
    key->Close();
  }
  const double ready = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  clock.restart();
  NoMessageBox messages;
  std::unique_ptr<ProgramWindows> windows = StartProgram(platform, messages);
  if (!windows) return 1;
  TfrmMain& main = *windows->main;
  main.show();
  while (!main.windowHandle() || !main.windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  main.repaint();
  QCoreApplication::processEvents();
  const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  std::printf("window: %zu entries shown in %.1f ms (after %.1f ms of start-up), peak memory %.0f MB\n",
              main.ListView2->Items().Count(), shown, ready, PeakMegabytes());
  windows.reset();
  const std::string reg = std::string(config) + "/Quorrin/Tandrel.reg";
  ::unlink(reg.c_str());
  ::rmdir((std::string(config) + "/Quorrin").c_str());
  ::rmdir(config);
  return 0;
}

// Starts the window with `folder` as the lower pane's, until it is painted with it.
bool StartWindow(Running& run, const std::string& folder) {
  const Place place = PlaceOf(folder);
  if (place.name.empty()) return false;
  char config[] = "/tmp/tandrel-window-bench-XXXXXX";
  if (!::mkdtemp(config)) return false;
  run.config = config;
  ::setenv("XDG_CONFIG_HOME", config, 1);
  run.platform = std::make_unique<PosixPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', place.root, DRIVE_FIXED}});
  {
    const auto key = run.platform->OpenCurrentUserKey(kSettingsKey);
    key->Set("Path1", RegValue{REG_SZ, "C:\\"});
    key->Set("Path2", RegValue{REG_SZ, "C:\\" + place.name + "\\"});
    key->Close();
  }
  run.windows = StartProgram(*run.platform, run.messages);
  if (!run.windows) return false;
  TfrmMain& main = *run.windows->main;
  main.show();
  while (!main.windowHandle() || !main.windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  main.repaint();
  QCoreApplication::processEvents();
  return true;
}

int Menu(int argc, char** argv, const std::string& folder, int seconds) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Running run;
  if (!StartWindow(run, folder)) return Usage();
  TfrmMain& main = *run.windows->main;
  const std::size_t shown = main.ListView2->Items().Count();
  int refills = 0;
  QObject::connect(&main, &TfrmMain::ListsReadAgain, [&] { ++refills; });
  SpinFor(1000);

  using Clock = std::chrono::steady_clock;
  std::atomic<bool> stop{false};
  // One file of the folder is touched 5 times a second.
  std::string touched;
  if (main.ListView2->Items().Count() > 0) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved))
      touched = std::string(resolved) + "/" + main.ListView2->Items()[0].Caption;
  }
  std::thread toucher([&] {
    while (!stop) {
      ::utimensat(AT_FDCWD, touched.c_str(), nullptr, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  // The user asks for a menu 4 times a second: the time until it shows counts from the ask.
  std::mutex guard;
  std::vector<double> waits;
  std::thread asker([&] {
    while (!stop) {
      const Clock::time_point asked = Clock::now();
      QMetaObject::invokeMethod(
          &main,
          [&, asked] {
            main.M_V_View->popup(main.mapToGlobal(QPoint(10, 10)));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
            main.M_V_View->close();
            const std::lock_guard<std::mutex> lock(guard);
            waits.push_back(ms);
          },
          Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  SpinFor(seconds * 1000);
  stop = true;
  toucher.join();
  asker.join();
  SpinFor(300);
  const std::lock_guard<std::mutex> lock(guard);
  std::printf("menu: %zu entries, %d refills in %d s; menu opened after median %.1f ms, "
              "95th percentile %.1f ms, worst %.1f ms (%zu asks); peak memory %.0f MB\n",
              shown, refills, seconds, Percentile(waits, 0.5), Percentile(waits, 0.95),
              waits.empty() ? 0.0 : *std::max_element(waits.begin(), waits.end()), waits.size(),
              PeakMegabytes());
  return 0;
}

int F5(int argc, char** argv, const std::string& folder, bool fillAnew) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Running run;
  if (!StartWindow(run, folder)) return Usage();
  TfrmMain& main = *run.windows->main;
  SpinFor(1000);
  const double shownMb = StatusMegabytes("VmRSS");
  ResetPeak();
  QElapsedTimer clock;
  clock.start();
  if (fillAnew) {
    FillFileList(*run.platform, main.PanelFolder(0), main.ListView1->Items());
    FillFileList(*run.platform, main.PanelFolder(1), main.ListView2->Items());
    MarkListPair(main.ListView1->Items(), main.ListView2->Items());
  } else {
    emit main.RefreshLists->activated();
    // Waits as the program does, without spinning, so that only its own work is counted.
    while (main.ReadingInBackground())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  main.repaint();
  QCoreApplication::processEvents();
  const double took = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const double peakMb = StatusMegabytes("VmHWM");
  std::printf("%s: %zu entries read again in %.1f ms; memory shown %.0f MB, peak %.0f MB "
              "(%.2f times)\n",
              fillAnew ? "f5-fill" : "f5", main.ListView2->Items().Count(), took, shownMb, peakMb,
              peakMb / shownMb);
  return 0;
}

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The window over a pair of folders with one parent (drive C:), until it is painted with them;
// then `presses` times F5, each waited for. Prints the time and processor time of the fill
// and of each F5, and the resident memory per entry after each.
int Pair(int argc, char** argv, const std::string& upper, const std::string& lower, int presses) {
  const Place up = PlaceOf(upper);
  const Place low = PlaceOf(lower);
  if (up.name.empty() || low.name.empty() || up.root != low.root) return Usage();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Running run;
  char config[] = "/tmp/tandrel-window-bench-XXXXXX";
  if (!::mkdtemp(config)) return 1;
  run.config = config;
  ::setenv("XDG_CONFIG_HOME", config, 1);
  run.platform = std::make_unique<PosixPlatform>(
      std::vector<DriveEntry>{DriveEntry{'C', up.root, DRIVE_FIXED}});
  {
    const auto key = run.platform->OpenCurrentUserKey(kSettingsKey);
    key->Set("Path1", RegValue{REG_SZ, "C:\\" + up.name + "\\"});
    key->Set("Path2", RegValue{REG_SZ, "C:\\" + low.name + "\\"});
    key->Close();
  }
  const double baseMb = StatusMegabytes("VmRSS");
  QElapsedTimer clock;
  clock.start();
  double cpu = CpuSeconds();
  run.windows = StartProgram(*run.platform, run.messages);
  if (!run.windows) return 1;
  TfrmMain& main = *run.windows->main;
  main.show();
  while (!main.windowHandle() || !main.windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  main.repaint();
  QCoreApplication::processEvents();
  const std::size_t entries = main.ListView1->Items().Count() + main.ListView2->Items().Count();
  double fillCpu = 0;
  const auto report = [&](const char* what) {
    const double mb = StatusMegabytes("VmRSS");
    const double used = CpuSeconds() - cpu;
    std::printf("%s: %.1f ms, %.2f s of processor time", what,
                static_cast<double>(clock.nsecsElapsed()) / 1e6, used);
    if (fillCpu > 0) std::printf(" (%.3f times the fill's)", used / fillCpu);
    std::printf("; resident %.0f MB, %.1f bytes per entry (%zu entries, %.0f MB before the window)\n",
                mb, (mb - baseMb) * 1024 * 1024 / static_cast<double>(std::max<std::size_t>(entries, 1)),
                entries, baseMb);
    std::fflush(stdout);
    return used;
  };
  fillCpu = report("fill");
  for (int i = 0; i < presses; ++i) {
    SpinFor(300);  // the watch's first word, if any, is heard
    clock.restart();
    cpu = CpuSeconds();
    emit main.RefreshLists->activated();
    // Waits as the program does, without spinning, so that only its own work is counted.
    while (main.ReadingInBackground())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    main.repaint();
    QCoreApplication::processEvents();
    report("f5");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tandrel::KeepLargeBlocksInHeap();  // as the program does
  if (argc < 3) return Usage();
  const std::string what = argv[1];
  const std::string folder = argv[2];
  if (what == "make") return Make(folder, argc > 3 ? std::atol(argv[3]) : 1'000'000);
  if (what == "fill") return Fill(folder);
  if (what == "window") return Window(argc, argv, folder, argc > 3 ? argv[3] : "");
  if (what == "menu") return Menu(argc, argv, folder, argc > 3 ? std::max(1, std::atoi(argv[3])) : 30);
  if (what == "f5") return F5(argc, argv, folder, false);
  if (what == "f5-fill") return F5(argc, argv, folder, true);
  if (what == "pair" && argc > 3)
    return Pair(argc, argv, folder, argv[3], argc > 4 ? std::max(0, std::atoi(argv[4])) : 0);
  return Usage();
}
