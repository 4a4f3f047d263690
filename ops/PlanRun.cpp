// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/PlanRun.h"

namespace tandrel {

RunReport RunPlan(Platform& platform, const PairPlan& plan, const std::vector<bool>& chosen,
                  const RunOptions& options) {
  (void)platform;
  (void)plan;
  (void)chosen;
  RunReport report;
  report.UsedTrash = options.ToTrash;
  return report;
}

UndoReport UndoRun(Platform& platform, const RunReport& run) {
  (void)platform;
  (void)run;
  return {};
}

std::string RunLogPath(Platform& platform) { return platform.LogLocation(); }

}  // namespace tandrel
