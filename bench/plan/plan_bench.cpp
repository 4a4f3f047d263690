// SPDX-License-Identifier: GPL-3.0-or-later
// Works out the plan that brings a pair of folders in step, and carries it out, the way the
// window does, for timing against rsync (see run.sh):
//
//   tandrel-plan-bench plan UPPER LOWER          prints the plan's lines
//   tandrel-plan-bench run UPPER LOWER [--trash] carries out every item with a direction
//   tandrel-plan-bench memory UPPER LOWER        the plan, then its peak memory on stderr
//
// A run replaces files in place unless --trash sends each replaced file to the trash first.
// Exits with 1 when an item of a run was skipped.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/support/PairRequest.h"
#include "core/PairPlan.h"
#include "ops/PlanRun.h"
#include "platform/MemoryUse.h"
#include "platform/posix/PosixPlatform.h"

using namespace tandrel;

int main(int argc, char** argv) {
  KeepLargeBlocksInHeap();
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s plan|run|memory UPPER LOWER [--trash]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  PosixPlatform platform;
  std::optional<PlanRequest> pair = PairRequest(platform, argv[2], argv[3]);
  if (!pair) return 2;
  PlanRequest& request = *pair;
  const PairPlan plan = WorkOutPlan(platform, request);
  if (mode == "plan") {
    for (const PlanItem& item : plan.Items) std::puts(PlanLine(item).c_str());
    return 0;
  }
  if (mode == "memory") {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "%zu items, peak resident %ld KiB\n", plan.Items.size(),
                 usage.ru_maxrss);
    return 0;
  }
  RunOptions options;
  options.ToTrash = argc > 4 && std::strcmp(argv[4], "--trash") == 0;
  const RunReport report = RunPlan(platform, plan, {}, options);
  std::fprintf(stderr, "%u down, %u up, %u folders made, %zu skipped\n", report.ToLower,
               report.ToUpper, report.FoldersMade, report.Skipped.size());
  return report.Skipped.empty() ? 0 : 1;
}
