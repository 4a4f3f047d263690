// SPDX-License-Identifier: GPL-3.0-or-later
// The panes' lists over real folders, the real trash and the real diff, for the tests of the
// copy and compare commands.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include <string>
#include <vector>

#include "core/FileList.h"
#include "core/Marking.h"
#include "ops/CompareCommand.h"
#include "ops/CopyCommand.h"
#include "tests/ops/CopyMessages.h"
#include "tests/fake/FakePlatform.h"
#include "tests/platform/PosixTestSupport.h"

namespace tandrel::opstest {

using posixtest::TempFolder;

// GIO reads HOME and XDG_DATA_HOME once per process: one home for the whole run, set before
// anything uses GIO; the panes' folders live in it, on the same file system as its trash.
inline const std::string& TestHome() {
  static TempFolder home;
  static const bool set = [] {
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    return true;
  }();
  (void)set;
  return home.Path();
}

inline void SetTimes(const std::string& path, std::int64_t seconds, long nanoseconds) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline struct timespec ModificationTime(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim;
}

class RealPlatformOpsTest : public ::testing::Test {
 protected:
  RealPlatformOpsTest()
      : drive_(TestHome() + "/drive" + std::to_string(counter_++)),
        platform_(MakeDrive(drive_)) {
    ::mkdir((drive_ + "/up").c_str(), 0755);
    ::mkdir((drive_ + "/low").c_str(), 0755);
    ::mkdir((drive_ + "/tmp").c_str(), 0755);
  }
  ~RealPlatformOpsTest() override { posixtest::RemoveTree(drive_); }

  static std::vector<DriveEntry> MakeDrive(const std::string& path) {
    ::mkdir(path.c_str(), 0755);
    return {{'C', path, DRIVE_FIXED}};
  }

  void Refill() {
    FillFileList(platform_, folder1_, list1_);
    FillFileList(platform_, folder2_, list2_);
    MarkListPair(list1_, list2_);
  }

  void Select(ListItems& list, const std::string& name) {
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list[i].Caption == name) return list.SetSelected(static_cast<int>(i));
    FAIL() << name << " is not listed";
  }

  static int MarkOf(const ListItems& list, const std::string& name) {
    for (std::size_t i = 0; i < list.Count(); ++i)
      if (list[i].Caption == name) return list[i].ImageIndex;
    return -1;
  }

  PanePair Panes() { return PanePair{list1_, list2_, folder1_, folder2_}; }

  static inline int counter_ = 0;
  std::string drive_;
  PosixPlatform platform_;
  FakeMessageBox messages_;
  ListItems list1_, list2_;
  std::string folder1_ = "C:\\up\\";
  std::string folder2_ = "C:\\low\\";
};

}  // namespace tandrel::opstest
