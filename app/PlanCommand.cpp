// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PlanCommand.h"

#include <cstdio>
#include <memory>

#include "core/ExcludeFilter.h"
#include "core/MemoryPlan.h"
#include "core/PairPlan.h"
#include "settings/Settings.h"

namespace tandrel {

namespace {

const char* UnseenWords(StepCollector::Unseen why) {
  switch (why) {
    case StepCollector::Unseen::Unreadable:
      return "cannot be read";
    case StepCollector::Unseen::LinkNotFollowed:
      return "is a link to a folder, not followed";
    case StepCollector::Unseen::TooDeep:
      return "lies past the depth limit, not read";
    case StepCollector::Unseen::DetailsUnknown:
      return "has details that cannot be read";
  }
  return "";
}

}  // namespace

PlanRequest CommandLineRequest(Platform& platform, const CommandLine& line) {
  PlanRequest request;
  request.UpperFolder = line.folders.upper;
  request.LowerFolder = line.folders.lower;
  constexpr FileTime kReference = kFileTimeTicksPerSecond * 86400 * 365 * 400;
  request.LocalOffset = platform.FileTimeToLocalFileTime(kReference) - kReference;
  request.Exclude = std::make_shared<ExcludeFilter>(
      platform, AddedTo(LoadExcludeSettings(platform), line.exclude), request.UpperFolder,
      request.LowerFolder);
  return request;
}

void PrintPlanLine(Platform& platform, const PlanItem& item) {
  const std::string text = platform.DisplayText(PlanLine(item));
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
}

void SayMemoryAside(Platform& platform, const PairPlan& plan) {
  if (plan.Memory != PlanMemory::SetAside) return;
  std::string text = "the memory of this pair could not be read";
  if (!plan.MemoryAside.empty()) text.append(" and was set aside as ").append(plan.MemoryAside);
  text.append("; the plan follows the marks alone and deletes nothing");
  std::fprintf(stderr, "Tandrel: %s\n", platform.DisplayText(text).c_str());
}

bool PrintNotices(Platform& platform, const PairPlan& plan) {
  bool trouble = false;
  for (const PlanNotice& notice : plan.Notices) {
    const bool unread = notice.Why == StepCollector::Unseen::Unreadable ||
                        notice.Why == StepCollector::Unseen::DetailsUnknown;
    trouble = trouble || unread;
    std::fprintf(stderr, "Tandrel: %s %s\n", platform.DisplayText(notice.Path).c_str(),
                 UnseenWords(notice.Why));
  }
  return trouble;
}

int PrintPlan(Platform& platform, const CommandLine& line) {
  // The memory is read (a bad one set aside) but never written here.
  MemoryLookup lookup;
  const PairPlan plan = WorkOutPlanWithMemory(platform, CommandLineRequest(platform, line), lookup);
  for (const PlanItem& item : plan.Items) PrintPlanLine(platform, item);
  std::fflush(stdout);
  SayMemoryAside(platform, plan);
  for (const bool upper : {true, false})
    if (upper ? plan.UpperLooksWiped : plan.LowerLooksWiped)
      std::fprintf(stderr, "Tandrel: the %s folder looks wiped (empty, or most of its files gone "
                           "since the last run): its deletions are left to you\n",
                   upper ? "upper" : "lower");
  if (PrintNotices(platform, plan)) return 2;
  return plan.Items.empty() ? 0 : 1;
}

}  // namespace tandrel
