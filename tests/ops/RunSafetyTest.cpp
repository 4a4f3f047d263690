// SPDX-License-Identifier: GPL-3.0-or-later
// Runs that bring a pair in step where things go wrong: a FAT driver that stamps the time of a
// move on a file, copies side by side on FUSE volumes (no unnamed temporary files there), a
// run killed half-way, a drive that goes during a run, a source that grows while it is copied,
// a trash emptied before the undo. On real file systems, with the real trash and the real log.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/PairPlan.h"
#include "ops/PlanRun.h"
#include "platform/posix/PosixPlatform.h"
#include "tests/ops/RealOpsFixture.h"
#include "tests/platform/HostFiles.h"
#include "tests/support/ScratchMounts.h"

namespace tandrel {
namespace {

using opstest::ModificationTime;
using opstest::SetTimes;
using opstest::TestHome;
using posixtest::Exists;
using posixtest::FolderNames;
using posixtest::ReadBytes;
using posixtest::ScopedEnv;
using posixtest::ScratchSshServer;
using posixtest::ScratchVolume;
using posixtest::TempFolder;
using posixtest::WriteBytes;
using Kind = ScratchVolume::Kind;

// The lines of the plan of C:\ (the upper folder) and D:\pair\ (the lower one, in a folder of
// its own: the top of a volume holds its trash, and lost+found).
std::vector<std::string> PlanLines(Platform& platform, PairPlan* plan = nullptr) {
  PlanRequest request;
  request.UpperFolder = "C:\\";
  request.LowerFolder = "D:\\pair\\";
  PairPlan worked = WorkOutPlan(platform, request);
  std::vector<std::string> lines;
  for (const PlanItem& item : worked.Items) lines.push_back(PlanLine(item));
  if (plan) *plan = std::move(worked);
  return lines;
}

std::string Numbered(const char* stem, int k) { return stem + std::to_string(k) + ".txt"; }

// The names of a folder's entries that are temporary files of a copy.
std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : FolderNames(folder))
    if (name.find(".tdl-") != std::string::npos) found.push_back(name);
  return found;
}

// A home folder, the log of this test's own, and the volume the lower folder is on.
class RunSafetyTest : public ::testing::Test {
 protected:
  RunSafetyTest() {
    (void)TestHome();  // the trash's home, set before GIO is used
    posixtest::MakeFolders(root_ / "home");
  }

  // The lower folder on a volume of `kind`; false (the test skipped or failed) when none can be
  // made here.
  bool MakeStick(Kind kind) {
    std::string whyNot;
    volume_ = ScratchVolume::Make(kind, root_ / "stick", whyNot);
    if (volume_) {
      lower_ = volume_->MountPoint();
      posixtest::MakeFolders(LowerFolder());
      return true;
    }
    if (posixtest::MountsMustWork()) ADD_FAILURE() << whyNot;
    whyNot_ = whyNot;
    return false;
  }

  bool MakeShare() {
    std::string whyNot;
    server_ = ScratchSshServer::Start(whyNot);
    if (server_ && server_->MountSshfs(served_.Path(), root_ / "net", whyNot)) {
      lower_ = root_ / "net";
      posixtest::MakeFolders(LowerFolder());
      return true;
    }
    if (posixtest::MountsMustWork()) ADD_FAILURE() << whyNot;
    whyNot_ = whyNot;
    return false;
  }

  std::unique_ptr<PosixPlatform> Platform() {
    return std::make_unique<PosixPlatform>(std::vector<DriveEntry>{
        {'C', root_ / "home", DRIVE_FIXED}, {'D', lower_, DRIVE_REMOVABLE}});
  }

  std::string Home(const std::string& name) const { return root_ / ("home/" + name); }
  std::string Lower(const std::string& name) const { return lower_ + "/pair/" + name; }
  std::string LowerFolder() const { return lower_ + "/pair"; }

  TempFolder root_;
  TempFolder state_;
  ScopedEnv stateHome_{"XDG_STATE_HOME", state_ / "state"};
  TempFolder served_;
  std::unique_ptr<ScratchSshServer> server_;
  std::unique_ptr<ScratchVolume> volume_;
  std::string lower_;
  std::string whyNot_;
};

#define NEEDS(made)                                   \
  do {                                                \
    if (!(made)) {                                    \
      if (HasFailure()) return;                       \
      GTEST_SKIP() << whyNot_;                        \
    }                                                 \
  } while (false)

// --- a FAT driver that stamps the time of a move --------------------------------------------

TEST_F(RunSafetyTest, OnFusefatATrashFirstRunReplacesEveryOlderFileAndUndoGivesTheirTimesBack) {
  NEEDS(MakeStick(Kind::Fat));
  constexpr int kFiles = 6;
  for (int k = 0; k < kFiles; ++k) {
    WriteBytes(Home(Numbered("up-newer", k)), "newer " + std::to_string(k));
    SetTimes(Home(Numbered("up-newer", k)), 1700000600 + 2 * k, 0);
    WriteBytes(Lower(Numbered("up-newer", k)), "old " + std::to_string(k));
    SetTimes(Lower(Numbered("up-newer", k)), 1700000000 + 2 * k, 0);
  }
  const auto platform = Platform();
  PairPlan plan;
  ASSERT_EQ(PlanLines(*platform, &plan).size(), std::size_t{kFiles});
  for (const PlanItem& item : plan.Items) ASSERT_EQ(item.Direction, PlanDirection::UpperToLower);

  RunOptions options;
  options.ToTrash = true;
  const RunReport report = RunPlan(*platform, plan, {}, options);
  EXPECT_EQ(report.ToLower, std::uint32_t{kFiles});
  EXPECT_TRUE(report.Skipped.empty()) << int(report.Skipped.front().Cause);
  // The driver's stamp comes with the move; a moment later everything must still hold.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  for (int k = 0; k < kFiles; ++k) {
    EXPECT_EQ(ReadBytes(Lower(Numbered("up-newer", k))), "newer " + std::to_string(k));
    EXPECT_EQ(ModificationTime(Lower(Numbered("up-newer", k))).tv_sec, 1700000600 + 2 * k);
  }
  EXPECT_EQ(PlanLines(*platform), std::vector<std::string>{}) << "the pair is in step";
  // The old files are in the trash with their own times.
  for (const RunAction& action : report.Actions) {
    ASSERT_FALSE(action.TrashPlace.empty());
    const std::string old = ReadBytes(action.TrashPlace).value_or("?");
    ASSERT_EQ(old.rfind("old ", 0), 0u) << old;
    EXPECT_EQ(ModificationTime(action.TrashPlace).tv_sec, 1700000000 + 2 * std::stoi(old.substr(4)))
        << action.TrashPlace;
  }

  const UndoReport undo = UndoRun(*platform, report);
  EXPECT_EQ(undo.Restored, std::uint32_t{kFiles});
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  for (int k = 0; k < kFiles; ++k) {
    EXPECT_EQ(ReadBytes(Lower(Numbered("up-newer", k))), "old " + std::to_string(k));
    EXPECT_EQ(ModificationTime(Lower(Numbered("up-newer", k))).tv_sec, 1700000000 + 2 * k)
        << "an old file put back has its own time, never a new one";
  }
  for (const std::string& line : PlanLines(*platform)) EXPECT_EQ(line.substr(0, 2), "> ") << line;
}

// --- copies side by side on FUSE volumes ----------------------------------------------------

TEST_F(RunSafetyTest, CopiesSideBySideOntoFuseVolumesKeepEachOthersTemporaryFiles) {
  const struct Case {
    const char* name;
    bool share;
  } cases[] = {{"exFAT", false}, {"sshfs", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    volume_.reset();
    server_.reset();
    posixtest::RemoveTree(root_ / "home");
    posixtest::MakeFolders(root_ / "home");
    const bool made = c.share ? MakeShare() : MakeStick(Kind::Exfat);
    if (!made) {
      if (HasFailure()) return;
      std::printf("skipped %s: %s\n", c.name, whyNot_.c_str());
      continue;
    }
    // Old sources: a whole copy waiting for its rename carries its source's old time.
    constexpr int kFiles = 120;
    for (int k = 0; k < kFiles; ++k) {
      WriteBytes(Home(Numbered("f", k)), std::string(1000 + k, static_cast<char>('a' + k % 26)));
      SetTimes(Home(Numbered("f", k)), 1600000000 + 2 * k, 0);
    }
    const auto platform = Platform();
    PairPlan plan;
    ASSERT_EQ(PlanLines(*platform, &plan).size(), std::size_t{kFiles});
    const RunReport report = RunPlan(*platform, plan, {}, RunOptions{false, {}});
    EXPECT_EQ(report.ToLower, std::uint32_t{kFiles});
    EXPECT_TRUE(report.Skipped.empty()) << report.Skipped.size() << " skipped";
    for (int k = 0; k < kFiles; ++k)
      EXPECT_EQ(ReadBytes(Lower(Numbered("f", k))),
                std::string(1000 + k, static_cast<char>('a' + k % 26)))
          << k;
    EXPECT_EQ(TemporaryFiles(LowerFolder()), std::vector<std::string>{});
    EXPECT_EQ(PlanLines(*platform), std::vector<std::string>{});
  }
}

// --- a run killed half-way -------------------------------------------------------------------

// The number of lines of `log` that hold `text`.
std::size_t LinesWith(const std::string& log, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
    ++count;
  return count;
}

TEST_F(RunSafetyTest, ARunKilledHalfWayLeavesWholeFilesALogThatCoversThemAndItsUndo) {
  const struct Case {
    const char* name;
    bool stick;
  } cases[] = {{"home", false}, {"exFAT", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    volume_.reset();
    posixtest::RemoveTree(root_ / "home");
    posixtest::MakeFolders(root_ / "home");
    ::unlink((state_ / "state/Quorrin/Tandrel.log").c_str());
    if (c.stick) {
      if (!MakeStick(Kind::Exfat)) {
        if (HasFailure()) return;
        std::printf("skipped %s: %s\n", c.name, whyNot_.c_str());
        continue;
      }
    } else {
      lower_ = root_ / "lower";
      posixtest::MakeFolders(LowerFolder());
    }
    // Replaced files and new ones, each large enough that the kill finds copies under way.
    constexpr int kFiles = 150;
    const auto contents = [](const char* kind, int k) {
      return std::string(kind) + std::to_string(k) + std::string(48 << 10, 'x');
    };
    for (int k = 0; k < kFiles; ++k) {
      WriteBytes(Home(Numbered("r", k)), contents("new ", k));
      SetTimes(Home(Numbered("r", k)), 1700000600 + 2 * k, 0);
      WriteBytes(Lower(Numbered("r", k)), contents("old ", k));
      SetTimes(Lower(Numbered("r", k)), 1700000000 + 2 * k, 0);
      WriteBytes(Home(Numbered("n", k)), contents("new ", k));
      SetTimes(Home(Numbered("n", k)), 1700000600 + 2 * k, 0);
    }
    const auto platform = Platform();
    PairPlan plan;
    ASSERT_EQ(PlanLines(*platform, &plan).size(), std::size_t{2 * kFiles});

    // The run, in a child killed once a third of the files are in place.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RunOptions options;
      options.ToTrash = true;
      (void)RunPlan(*platform, plan, {}, options);
      ::_exit(0);
    }
    const std::string logPath = RunLogPath(*platform);
    for (int wait = 0; wait < 6000; ++wait) {
      if (LinesWith(ReadBytes(logPath).value_or(""), "\tdone\t") >= std::size_t{2 * kFiles / 3})
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    const std::string log = ReadBytes(logPath).value_or("");

    // Every file is whole, old or new; each one the run touched is named in the log.
    for (int k = 0; k < kFiles; ++k) {
      const auto replaced = ReadBytes(Lower(Numbered("r", k)));
      if (replaced && *replaced != contents("old ", k)) {
        EXPECT_EQ(*replaced, contents("new ", k)) << k;
        EXPECT_NE(log.find(Numbered("D:\\pair\\r", k) + "\t"), std::string::npos) << k;
      }
      if (!replaced) {
        EXPECT_NE(log.find(Numbered("D:\\pair\\r", k) + "\t"), std::string::npos) << k;
      }
      if (const auto made = ReadBytes(Lower(Numbered("n", k)))) {
        EXPECT_EQ(*made, contents("new ", k)) << k;
        EXPECT_NE(log.find(Numbered("D:\\pair\\n", k) + "\t"), std::string::npos) << k;
      }
    }
    // Temporary files a killed copy left behind are never planned or copied.
    for (const std::string& line : PlanLines(*platform))
      EXPECT_EQ(line.find(".tdl-"), std::string::npos) << line;

    // The undo of a new program, from the log alone, brings the pair back to where it was.
    PosixPlatform restarted({{'C', root_ / "home", DRIVE_FIXED}, {'D', lower_, DRIVE_REMOVABLE}});
    const std::optional<RunReport> last = LastUndoableRunInLog(restarted);
    ASSERT_TRUE(last.has_value());
    const UndoReport undo = UndoRun(restarted, *last);
    EXPECT_EQ(undo.LeftAlone, std::vector<std::string>{});
    EXPECT_EQ(undo.GoneFromTrash, std::vector<std::string>{});
    for (int k = 0; k < kFiles; ++k) {
      EXPECT_EQ(ReadBytes(Lower(Numbered("r", k))), contents("old ", k)) << k;
      EXPECT_EQ(ModificationTime(Lower(Numbered("r", k))).tv_sec, 1700000000 + 2 * k) << k;
      EXPECT_FALSE(Exists(Lower(Numbered("n", k)))) << k;
    }
    EXPECT_FALSE(LastUndoableRunInLog(restarted).has_value()) << "undone once only";
  }
}

// --- reasons that are true -------------------------------------------------------------------

TEST_F(RunSafetyTest, ADriveGoneDuringARunIsTheReasonForEveryFileLeft) {
  NEEDS(MakeStick(Kind::Ext4));
  constexpr int kFiles = 40;
  for (int k = 0; k < kFiles; ++k) {
    WriteBytes(Home(Numbered("f", k)), std::string(256 << 10, 'f'));
    SetTimes(Home(Numbered("f", k)), 1700000000, 0);
  }
  const auto platform = Platform();
  PairPlan plan;
  ASSERT_EQ(PlanLines(*platform, &plan).size(), std::size_t{kFiles});
  RunOptions options;
  options.ToTrash = false;
  bool pulled = false;
  options.Progress = [&](const RunProgress& progress) {
    if (!pulled && progress.FilesDone >= 5) pulled = volume_->Unmount();
    return true;
  };
  const RunReport report = RunPlan(*platform, plan, {}, options);
  ASSERT_TRUE(pulled);
  EXPECT_GE(report.ToLower, 5u);
  EXPECT_EQ(report.ToLower + report.Skipped.size(), std::size_t{kFiles});
  ASSERT_FALSE(report.Skipped.empty());
  for (const SkippedItem& item : report.Skipped)
    EXPECT_EQ(int(item.Cause), int(SkipCause::DriveGone)) << item.Path;
}

TEST_F(RunSafetyTest, ASourceThatGrowsWhileItIsCopiedIsSkippedForThat) {
  lower_ = root_ / "lower";
  posixtest::MakeFolders(LowerFolder());
  WriteBytes(Home("growing.log"), std::string(24 << 20, 'g'));
  SetTimes(Home("growing.log"), 1700000000, 0);
  const auto platform = Platform();
  PairPlan plan;
  ASSERT_EQ(PlanLines(*platform, &plan), std::vector<std::string>{"> growing.log"});
  RunOptions options;
  bool grown = false;
  options.Progress = [&](const RunProgress& progress) {
    if (!grown && progress.BytesDone > 0) {
      const int fd = ::open(Home("growing.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      grown = fd >= 0 && ::write(fd, "more", 4) == 4;
      ::close(fd);
    }
    return true;
  };
  const RunReport report = RunPlan(*platform, plan, {}, options);
  ASSERT_TRUE(grown);
  ASSERT_EQ(report.Skipped.size(), 1u);
  EXPECT_EQ(int(report.Skipped[0].Cause), int(SkipCause::SourceChangedWhileCopied));
  EXPECT_FALSE(Exists(Lower("growing.log")));
  EXPECT_EQ(FolderNames(LowerFolder()), std::vector<std::string>{});
}

TEST_F(RunSafetyTest, AnUndoAfterTheTrashWasEmptiedSaysTheTrashNoLongerHoldsTheFile) {
  lower_ = root_ / "lower";
  posixtest::MakeFolders(LowerFolder());
  for (const char* name : {"kept.txt", "emptied.txt"}) {
    WriteBytes(Home(name), std::string("new ") + name);
    SetTimes(Home(name), 1700000600, 0);
    WriteBytes(Lower(name), std::string("old ") + name);
    SetTimes(Lower(name), 1700000000, 0);
  }
  const auto platform = Platform();
  PairPlan plan;
  ASSERT_EQ(PlanLines(*platform, &plan).size(), 2u);
  const RunReport report = RunPlan(*platform, plan, {}, RunOptions{true, {}});
  ASSERT_EQ(report.Actions.size(), 2u);
  for (const RunAction& action : report.Actions)
    if (action.Target == "D:\\pair\\emptied.txt") {
      ASSERT_EQ(::unlink(action.TrashPlace.c_str()), 0);
    }

  const UndoReport undo = UndoRun(*platform, report);
  EXPECT_EQ(undo.Restored, 1u);
  EXPECT_EQ(undo.LeftAlone, std::vector<std::string>{});
  EXPECT_EQ(undo.GoneFromTrash, std::vector<std::string>{"D:\\pair\\emptied.txt"});
  EXPECT_EQ(ReadBytes(Lower("kept.txt")), "old kept.txt");
  EXPECT_EQ(ReadBytes(Lower("emptied.txt")), "new emptied.txt") << "left alone";
}

}  // namespace
}  // namespace tandrel
