// SPDX-License-Identifier: GPL-3.0-or-later
// Folders on a network file system are looked at: a change made on the server, which inotify
// never hears of, shows in the folder's own details read afresh. sshfs to a server the test
// starts; a folder here is never looked at.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/posix/PosixPlatform.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel::posixtest {
namespace {

TEST(NetworkFolderWatchTest, ChangesMadeOnTheServerAreSeenByALook) {
  TempFolder home;
  TempFolder served;
  std::string whyNot;
  const auto server = ScratchSshServer::Start(whyNot);
  // Without sshfs's own cache of names, so that the look reaches the server at once.
  if (!server ||
      !server->MountSshfs(served.Path(), home / "net", whyNot, {"-o", "dir_cache=no"})) {
    if (MountsMustWork()) FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
  }
  ::mkdir((home / "here").c_str(), 0755);
  WriteBytes(served / "a.txt", "a");
  PosixPlatform platform({{'C', home.Path(), DRIVE_FIXED}});

  const std::unique_ptr<FolderWatch> here = platform.CreateFolderWatch();
  here->Watch({"C:\\here\\"});
  EXPECT_FALSE(here->HasFoldersToLookAt());

  const std::unique_ptr<FolderWatch> watch = platform.CreateFolderWatch();
  watch->Watch({"C:\\net\\"});
  ASSERT_TRUE(watch->HasFoldersToLookAt());
  // A folder changed a moment ago counts as changed until it has settled for some seconds.
  const auto settled = [&] {
    for (int i = 0; i < 50; ++i) {
      if (!watch->LookAtFolders()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  };
  ASSERT_TRUE(settled());
  // Watching again keeps what was seen.
  watch->Watch({"C:\\here\\", "C:\\net\\"});
  EXPECT_FALSE(watch->LookAtFolders());

  const auto seenWithin = [&](int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (watch->LookAtFolders()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  };
  // Made on the server, removed there, renamed there: inotify hears none of these.
  WriteBytes(served / "b.txt", "b");
  EXPECT_TRUE(seenWithin(10)) << "a file made on the server";
  ASSERT_TRUE(settled());
  ASSERT_EQ(::unlink((served / "a.txt").c_str()), 0);
  EXPECT_TRUE(seenWithin(10)) << "a file removed on the server";
  ASSERT_TRUE(settled());
  ASSERT_EQ(::rename((served / "b.txt").c_str(), (served / "c.txt").c_str()), 0);
  EXPECT_TRUE(seenWithin(10)) << "a file renamed on the server";
  EXPECT_FALSE(watch->TakeChanges());

  watch->Watch({"C:\\here\\"});
  EXPECT_FALSE(watch->HasFoldersToLookAt());
}

}  // namespace
}  // namespace tandrel::posixtest
