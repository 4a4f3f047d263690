// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of a pair, measured (see run.sh and run-peak.sh):
//
//   tandrel-memory-bench record UPPER LOWER  records the memory of what is in step now, without
//                                            running anything; prints its bytes per file
//   tandrel-memory-bench run UPPER LOWER     the plan with the memory (in-step gathered), its
//                                            run, and the recording after it, each timed
//   tandrel-memory-bench peak UPPER LOWER    the plan with the memory, then its peak memory
//   tandrel-memory-bench plan UPPER LOWER    the plan as --plan works it out (with the memory
//                                            when the state folder holds one), its lines counted
//
// The memory goes to $XDG_STATE_HOME/Quorrin/pairs/ as the program keeps it.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/support/PairRequest.h"
#include "core/MemoryPlan.h"
#include "core/MemoryRecord.h"
#include "core/PairMemoryStore.h"
#include "ops/PairRun.h"
#include "platform/MemoryUse.h"
#include "platform/posix/PosixPlatform.h"

using namespace tandrel;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  KeepLargeBlocksInHeap();
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s record|run|peak UPPER LOWER\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  PosixPlatform platform;
  std::optional<PlanRequest> pair = PairRequest(platform, argv[2], argv[3]);
  if (!pair) return 2;
  PlanRequest& request = *pair;

  if (mode == "record") {
    request.CollectInStep = true;
    MemoryLookup lookup;
    PairPlan plan = WorkOutPlanWithMemory(platform, request, lookup);
    plan.Items.clear();  // nothing is run: only what is in step is remembered
    const PairMemory memory =
        MemoryAfterRun(platform, plan, lookup.Memory, {}, request.LocalOffset);
    if (!SavePairMemory(platform, memory)) {
      std::fprintf(stderr, "the memory could not be written\n");
      return 1;
    }
    const std::string file = std::string(std::getenv("XDG_STATE_HOME")) + "/Quorrin/pairs/" +
                             MemoryFileName(memory.UpperPlace, memory.LowerPlace);
    struct stat st {};
    ::stat(file.c_str(), &st);
    std::printf("%zu entries (%zu files), %lld bytes, %.1f bytes per file\n",
                memory.Entries().size(), memory.Files(), static_cast<long long>(st.st_size),
                static_cast<double>(st.st_size) / static_cast<double>(memory.Files()));
    return 0;
  }
  if (mode == "plan") {
    MemoryLookup lookup;
    const PairPlan plan = WorkOutPlanWithMemory(platform, request, lookup);
    std::printf("%zu lines, memory %s\n", plan.Items.size(),
                plan.Memory == PlanMemory::Used ? "used" : "none");
    return 0;
  }
  if (mode == "peak") {
    MemoryLookup lookup;
    const PairPlan plan = WorkOutPlanWithMemory(platform, request, lookup);
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "%zu items, memory %s, peak resident %ld KiB\n", plan.Items.size(),
                 plan.Memory == PlanMemory::Used ? "used" : "none", usage.ru_maxrss);
    return 0;
  }
  // run: as --run does it, each part timed.
  request.CollectInStep = true;
  MemoryLookup lookup;
  auto start = Clock::now();
  const PairPlan plan = WorkOutPlanWithMemory(platform, request, lookup);
  const double planned = Seconds(start);
  start = Clock::now();
  RunOptions options;
  options.ToTrash = true;
  const RunReport report = RunPlan(platform, plan, DefaultChoice(plan), options);
  const double ran = Seconds(start);
  start = Clock::now();
  const bool kept = RecordPairMemory(platform, request, plan, lookup);
  const double recorded = Seconds(start);
  std::printf("plan %.3f s, run %.3f s (%u down, %u up, %u deleted), recording %.3f s: %.1f%% "
              "of plan and run\n",
              planned, ran, report.ToLower, report.ToUpper, report.Deleted, recorded,
              100.0 * recorded / (planned + ran));
  return kept ? 0 : 1;
}
