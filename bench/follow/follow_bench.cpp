// SPDX-License-Identifier: GPL-3.0-or-later
// Times how the main window follows the disk in a large folder: one new file is made in the
// lower pane's folder of N entries (default 100,000) and the clock runs until the lower list
// shows it, marked; the lists' gathering wait (PaneWatch::kGatherMs) is part of that time. For
// comparison, F5 (both lists read and marked again at once) is timed in the same run.
//
//   tandrel-follow-bench [entries] [rounds]      (defaults: 100000 entries, 5 rounds)
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. The folders are made
// in $TMPDIR (or /tmp) and removed at the end.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "forms/MainFrm.h"
#include "widgets/PaneWatch.h"
#include "forms/Startup.h"
#include "platform/regfile/Registry.h"
#include "platform/posix/PosixPlatform.h"
#include "settings/Settings.h"

using namespace tandrel;

namespace {

void MakeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) ::close(fd);
}

void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool Shows(const ListItems& items, const std::string& name) {
  for (const TListItem& item : items.Items())
    if (item.Caption == name) return item.ImageIndex == cmNoNamesake;
  return false;
}

// A silent message box: the bench reports nothing in dialogs.
class NoMessageBox : public MessageBoxService {
 public:
  int MessageBox(const std::string& text, unsigned) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return IDOK;
  }
};

void RemoveTree(const std::string& folder, int count, int rounds) {
  for (int i = 0; i < count; ++i) ::unlink((folder + "/Big/f" + std::to_string(i)).c_str());
  for (int r = 0; r < rounds; ++r) ::unlink((folder + "/Big/new" + std::to_string(r)).c_str());
  ::rmdir((folder + "/Big").c_str());
  ::rmdir((folder + "/Small").c_str());
  const std::string reg = folder + "/config/Quorrin/Tandrel.reg";
  ::unlink(reg.c_str());
  ::rmdir((folder + "/config/Quorrin").c_str());
  ::rmdir((folder + "/config").c_str());
  ::rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tandrel-follow-XXXXXX";
  if (!::mkdtemp(root.data())) return 1;
  ::mkdir((root + "/Big").c_str(), 0755);
  ::mkdir((root + "/Small").c_str(), 0755);
  ::mkdir((root + "/config").c_str(), 0755);
  for (int i = 0; i < count; ++i) MakeFile(root + "/Big/f" + std::to_string(i));
  ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);

  QApplication app(argc, argv);
  PosixPlatform platform({DriveEntry{'C', root, DRIVE_FIXED}});
  {
    const auto key = platform.OpenCurrentUserKey(kSettingsKey);
    key->Set("Path1", RegValue{REG_SZ, "C:\\Small\\"});
    key->Set("Path2", RegValue{REG_SZ, "C:\\Big\\"});
    key->Close();
  }
  NoMessageBox messages;
  std::unique_ptr<ProgramWindows> windows = StartProgram(platform, messages);
  if (!windows) return 1;
  TfrmMain& main = *windows->main;
  main.show();
  Spin(500);

  std::vector<double> follow, f5;
  for (int r = 0; r < rounds; ++r) {
    Spin(PaneWatch::kLeastIntervalMs + 200);  // the next change is not held back
    const std::string name = "new" + std::to_string(r);
    QElapsedTimer clock;
    clock.start();
    MakeFile(root + "/Big/" + name);
    while (!Shows(main.ListView2->Items(), name) && clock.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    follow.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);

    clock.restart();
    main.ReadListsAgain();
    f5.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  const auto report = [](const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s best %8.1f ms, median %8.1f ms, worst %8.1f ms\n", what, times.front(),
                times[times.size() / 2], times.back());
  };
  std::printf("%d entries, %d rounds\n", count + 1, rounds);
  report("new file made -> shown and marked", follow);
  report("F5 (both lists read and marked again)", f5);
  windows.reset();
  RemoveTree(root, count, rounds);
  return 0;
}
