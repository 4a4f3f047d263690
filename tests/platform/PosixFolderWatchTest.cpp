// SPDX-License-Identifier: GPL-3.0-or-later
// Watching folders on this machine: which changes are told, for which folders, and a watched
// folder that goes away or comes back.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "PosixTestSupport.h"

namespace tandrel {
namespace {

using posixtest::PosixPlatformTest;
using posixtest::RemoveTree;
using posixtest::WriteBytes;

class PosixFolderWatchTest : public PosixPlatformTest {
 protected:
  PosixFolderWatchTest() {
    ::mkdir(Host("A").c_str(), 0755);
    ::mkdir(Host("B").c_str(), 0755);
    WriteBytes(Host("A/old.txt"), "old");
    WriteBytes(Host("B/other.txt"), "other");
    watch_ = platform_.CreateFolderWatch();
  }
  // Whether a change of a watched folder is told within `ms` milliseconds.
  bool Told(int ms = 2000) {
    pollfd waiting{watch_->WaitDescriptor(), POLLIN, 0};
    if (::poll(&waiting, 1, ms) <= 0) return false;
    return watch_->TakeChanges();
  }
  std::unique_ptr<FolderWatch> watch_;
};

TEST_F(PosixFolderWatchTest, TellsEveryChangeOfAnEntry) {
  watch_->Watch({"C:\\A\\"});
  ASSERT_GE(watch_->WaitDescriptor(), 0);
  EXPECT_FALSE(Told(100));
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"made", [&] { WriteBytes(Host("A/new.txt"), "new"); }},
      {"written to", [&] {
         const int fd = ::open(Host("A/old.txt").c_str(), O_WRONLY | O_APPEND);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, "+", 1), 1);
         ::close(fd);
       }},
      {"new attributes", [&] { ::chmod(Host("A/old.txt").c_str(), 0444); }},
      {"renamed", [&] { ::rename(Host("A/new.txt").c_str(), Host("A/renamed.txt").c_str()); }},
      {"moved in", [&] { ::rename(Host("B/other.txt").c_str(), Host("A/other.txt").c_str()); }},
      {"a folder made", [&] { ::mkdir(Host("A/sub").c_str(), 0755); }},
      {"removed", [&] { ::unlink(Host("A/renamed.txt").c_str()); }},
  };
  for (const auto& change : changes) {
    change.change();
    EXPECT_TRUE(Told()) << change.what;
    EXPECT_FALSE(watch_->TakeChanges()) << change.what;  // all taken at once
  }
}

TEST_F(PosixFolderWatchTest, TellsOnlyOfTheFoldersWatchedNow) {
  watch_->Watch({"C:\\A\\", "C:\\B\\"});
  WriteBytes(Host("B/one.txt"), "1");
  EXPECT_TRUE(Told());
  watch_->Watch({"C:\\A\\"});
  WriteBytes(Host("B/two.txt"), "2");
  EXPECT_FALSE(Told(300));
  // The same folder twice, a missing folder, a path on no drive: the rest is still watched.
  watch_->Watch({"C:\\A\\", "C:\\A\\", "C:\\Missing\\", "Q:\\X\\", ""});
  WriteBytes(Host("A/three.txt"), "3");
  EXPECT_TRUE(Told());
}

TEST_F(PosixFolderWatchTest, TellsWhenTheWatchedFolderGoesAwayAndWatchesItWhenItComesBack) {
  const std::function<void()> ways[] = {
      [this] { RemoveTree(Host("A")); },
      [this] { ::rename(Host("A").c_str(), Host("Moved").c_str()); },
  };
  for (const auto& goAway : ways) {
    watch_->Watch({"C:\\A\\"});
    goAway();
    EXPECT_TRUE(Told());
    watch_->Watch({"C:\\A\\"});  // not there: nothing to watch
    EXPECT_FALSE(Told(100));
    ::mkdir(Host("A").c_str(), 0755);
    watch_->Watch({"C:\\A\\"});
    WriteBytes(Host("A/back.txt"), "back");
    EXPECT_TRUE(Told());
    // A folder moved away is no longer watched once the watch is renewed.
    if (::access(Host("Moved").c_str(), F_OK) == 0) {
      WriteBytes(Host("Moved/late.txt"), "late");
      EXPECT_FALSE(Told(200));
      RemoveTree(Host("Moved"));
    }
  }
}

}  // namespace
}  // namespace tandrel
