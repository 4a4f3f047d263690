// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PlanCommand.h"

#include <cstdio>
#include <memory>

#include "core/ExcludeFilter.h"
#include "core/MemoryPlan.h"
#include "core/PairPlan.h"
#include "core/PlanPathText.h"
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

const char* OverlapWords(FolderOverlap overlap) {
  switch (overlap) {
    case FolderOverlap::Same:
      return "the upper and the lower folder are the same folder";
    case FolderOverlap::FirstInside:
      return "the upper folder lies inside the lower one";
    case FolderOverlap::SecondInside:
      return "the lower folder lies inside the upper one";
    case FolderOverlap::Apart:
      break;
  }
  return "";
}

void Write(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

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

void PrintPlanLine(Platform& platform, const PlanItem& item, bool null) {
  // Every name goes out escaped or, with --null, raw between NUL bytes: a name never makes a
  // line of its own nor reaches the terminal as a control. A move's two paths are two fields.
  const bool down = item.Direction == PlanDirection::UpperToLower;
  const bool move = item.Direction != PlanDirection::Conflict && item.Action == PlanKind::Move;
  const bool deletion =
      item.Direction != PlanDirection::Conflict && item.Action == PlanKind::Delete;
  const std::string& path = move || deletion ? (down ? item.LowerPath : item.UpperPath)
                                             : item.Path();
  std::string entry = PlanAction(item);
  if (null) {
    entry += '\0';
    if (move) {
      entry += RawPlanPath(platform, item.From);
      entry += '\0';
    }
    entry += RawPlanPath(platform, path);
    entry += '\0';
  } else {
    entry += ' ';
    if (move) {
      entry += EscapedPlanPath(platform, item.From);
      entry += " -> ";
    }
    entry += EscapedPlanPath(platform, path);
    entry += '\n';
  }
  Write(entry);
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
    std::fprintf(stderr, "Tandrel: %s %s\n", EscapedPlanPath(platform, notice.Path).c_str(),
                 UnseenWords(notice.Why));
  }
  return trouble;
}

int PrintPlan(Platform& platform, const CommandLine& line) {
  // The memory is read (a bad one set aside) but never written here.
  MemoryLookup lookup;
  const PairPlan plan = WorkOutPlanWithMemory(platform, CommandLineRequest(platform, line), lookup);
  if (plan.Overlap != FolderOverlap::Apart) {
    std::fprintf(stderr, "Tandrel: %s: a folder cannot be brought in step with itself\n",
                 OverlapWords(plan.Overlap));
    return 2;
  }
  for (const PlanItem& item : plan.Items) PrintPlanLine(platform, item, line.null);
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
