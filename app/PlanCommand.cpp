// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PlanCommand.h"

#include <cstdio>
#include <memory>

#include "core/ExcludeFilter.h"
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

int PrintPlan(Platform& platform, const CommandLine& line) {
  PlanRequest request;
  request.UpperFolder = line.folders.upper;
  request.LowerFolder = line.folders.lower;
  constexpr FileTime kReference = kFileTimeTicksPerSecond * 86400 * 365 * 400;
  request.LocalOffset = platform.FileTimeToLocalFileTime(kReference) - kReference;
  request.Exclude = std::make_shared<ExcludeFilter>(
      platform, AddedTo(LoadExcludeSettings(platform), line.exclude), request.UpperFolder,
      request.LowerFolder);
  const PairPlan plan = WorkOutPlan(platform, request);
  for (const PlanItem& item : plan.Items) {
    const std::string text = platform.DisplayText(PlanLine(item));
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
  bool trouble = false;
  for (const PlanNotice& notice : plan.Notices) {
    const bool unread = notice.Why == StepCollector::Unseen::Unreadable ||
                        notice.Why == StepCollector::Unseen::DetailsUnknown;
    trouble = trouble || unread;
    std::fprintf(stderr, "Tandrel: %s %s\n", platform.DisplayText(notice.Path).c_str(),
                 UnseenWords(notice.Why));
  }
  if (trouble) return 2;
  return plan.Items.empty() ? 0 : 1;
}

}  // namespace tandrel
