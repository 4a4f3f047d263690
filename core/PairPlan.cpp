// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PairPlan.h"

namespace tandrel {

std::string PlanLine(const PlanItem& item) {
  const char* arrow = item.Direction == PlanDirection::UpperToLower   ? "> "
                      : item.Direction == PlanDirection::LowerToUpper ? "< "
                                                                      : "? ";
  return arrow + item.Path();
}

PairPlan WorkOutPlan(Platform& platform, const PlanRequest& request,
                     const std::function<void(const std::vector<PlanItem>&)>& found,
                     const std::atomic<bool>* stop) {
  (void)platform;
  (void)found;
  (void)stop;
  PairPlan plan;
  plan.UpperFolder = request.UpperFolder;
  plan.LowerFolder = request.LowerFolder;
  return plan;
}

}  // namespace tandrel
