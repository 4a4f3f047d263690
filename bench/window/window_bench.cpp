// The window's share of showing a large folder: the same folder is listed by the list
// routine alone (fill: read, sort, mark against an empty folder) and shown by the program's
// window (window: started with the folder stored as the lower pane's, until the window is
// painted with it). Run both side by side, for example with hyperfine:
//
//   tandrel-window-bench make FOLDER [entries]   makes FOLDER with entries files (1,000,000)
//   tandrel-window-bench fill FOLDER             the list routine alone
//   tandrel-window-bench window FOLDER           the program's window
//
// Each prints its time and the process's peak memory. The window runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise, with a settings file of its own.
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/FileList.h"
#include "core/Marking.h"
#include "widgets/ListViews.h"
#include "forms/MainFrm.h"
#include "forms/Startup.h"
#include "platform/Registry.h"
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
  std::fprintf(stderr, "usage: tandrel-window-bench make FOLDER [entries] | fill FOLDER | window FOLDER\n");
  return 2;
}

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

int Window(int argc, char** argv, const std::string& folder) {
  const Place place = PlaceOf(folder);
  if (place.name.empty()) return Usage();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  char config[] = "/tmp/tandrel-window-bench-XXXXXX";
  if (!::mkdtemp(config)) return 1;
  ::setenv("XDG_CONFIG_HOME", config, 1);

  QElapsedTimer clock;
  clock.start();
  QApplication app(argc, argv);
  PosixPlatform platform({DriveEntry{'C', place.root, DRIVE_FIXED}});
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string what = argv[1];
  const std::string folder = argv[2];
  if (what == "make") return Make(folder, argc > 3 ? std::atol(argv[3]) : 1'000'000);
  if (what == "fill") return Fill(folder);
  if (what == "window") return Window(argc, argv, folder);
  return Usage();
}
