// SPDX-License-Identifier: GPL-3.0-or-later
// What following a folder of 10,000 files on sshfs costs, beside the same folder read here:
//
//   tandrel-netfollow-bench [entries]     (default 10000; root, for the mount namespace)
//
// An sshd on 127.0.0.1 serves a folder; it is mounted twice through sshfs, once as sshfs mounts
// by default (its own caches of details and names, 20 seconds) and once without its name
// cache (-o dir_cache=no). For each it prints: the list read the first time and again (the
// folder read here for comparison); one look at the folder's own details, as the window makes
// every PaneWatch::kLookMs; the time from a file made on the server until a look tells of it;
// and the share of one processor that following the folder takes (a look every 2 s, a whole
// read every 30 s).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/FileList.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/support/ScratchMounts.h"

using namespace tandrel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLookSeconds = 2.0;      // PaneWatch::kLookMs
constexpr double kReadAnywaySeconds = 30.0;  // PaneWatch::kReadAnywayMs

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double FillMs(PosixPlatform& platform, const std::string& folder, std::size_t& count) {
  ListItems items;
  const auto start = Clock::now();
  FillFileList(platform, folder, items);
  count = items.Count();
  return Ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
  std::string whyNot;
  const std::unique_ptr<posixtest::ScratchSshServer> server =
      posixtest::ScratchSshServer::Start(whyNot);
  if (!server) {
    std::fprintf(stderr, "no sshd: %s\n", whyNot.c_str());
    return 1;
  }
  posixtest::TempFolder root;
  const std::string served = root / "served";
  ::mkdir(served.c_str(), 0755);
  for (int i = 0; i < entries; ++i) {
    const int fd = ::open((served + "/file " + std::to_string(i) + ".txt").c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) ::close(fd);
  }
  struct Mount {
    const char* what;
    const char* name;
    std::vector<std::string> options;
  } mounts[] = {{"sshfs as it mounts by default", "share", {}},
                {"sshfs without its name cache", "share-nocache", {"-o", "dir_cache=no"}}};
  for (const Mount& mount : mounts) {
    if (!server->MountSshfs(served, root / mount.name, whyNot, mount.options)) {
      std::fprintf(stderr, "cannot mount: %s\n", whyNot.c_str());
      return 1;
    }
  }
  PosixPlatform platform({DriveEntry{'C', root.Path(), DRIVE_FIXED}});
  std::size_t count = 0;
  const double local = FillMs(platform, "C:\\served\\", count);
  std::printf("%zu entries; read here: %.1f ms\n", count, local);

  int made = 0;
  for (const Mount& mount : mounts) {
    const std::string folder = std::string("C:\\") + mount.name + "\\";
    const double first = FillMs(platform, folder, count);
    const double again = FillMs(platform, folder, count);
    const std::unique_ptr<FolderWatch> watch = platform.CreateFolderWatch();
    watch->Watch({folder});
    if (!watch->HasFoldersToLookAt()) {
      std::fprintf(stderr, "%s: not taken for a folder to look at\n", mount.what);
      return 1;
    }
    const int looks = 20;
    const auto start = Clock::now();
    for (int i = 0; i < looks; ++i) watch->LookAtFolders();
    const double look = Ms(Clock::now() - start) / looks;

    // A file made on the server, not through the mount: how long until a look tells of it.
    watch->LookAtFolders();
    const std::string name = served + "/made there " + std::to_string(made++) + ".txt";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) ::close(fd);
    const auto madeAt = Clock::now();
    double noticed = -1;
    while (Clock::now() - madeAt < std::chrono::seconds(60)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(kLookSeconds * 1000)));
      if (watch->LookAtFolders()) {
        noticed = Ms(Clock::now() - madeAt) / 1000.0;
        break;
      }
    }
    const double share =
        (look / 1000.0 / kLookSeconds + again / 1000.0 / kReadAnywaySeconds) * 100.0;
    std::printf("%s: read first %.1f ms, again %.1f ms; one look %.2f ms; a file made on the "
                "server noticed after %.1f s; following costs %.2f%% of one processor\n",
                mount.what, first, again, look, noticed, share);
  }
  return 0;
}
