// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PlanCommand.h"

#include <cstdio>
#include <memory>

#include "core/ExcludeFilter.h"
#include "core/PairPlan.h"
#include "core/PlanPathText.h"
#include "settings/Settings.h"

namespace tandrel {

namespace {

// Works out the plan for the two folders of the command line and prints it without carrying it
// out. PrintPlan builds a request from the folders, the local time offset and the joined
// exclusion, hands it to WorkOutPlan, then writes the items to standard output and the notices to
// standard error. The exit status is settled last, from both lists.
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

// Written by length, because an entry made for --null holds NUL bytes, at which fputs would stop.
void Write(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

}  // namespace

int PrintPlan(Platform& platform, const CommandLine& line) {
  PlanRequest request;
  request.UpperFolder = line.folders.upper;
  request.LowerFolder = line.folders.lower;
  constexpr FileTime kReference = kFileTimeTicksPerSecond * 86400 * 365 * 400;
  // Converting one fixed instant and taking it away again leaves the offset alone: where local
  // time is an hour ahead at that instant, 3600 times kFileTimeTicksPerSecond.
  request.LocalOffset = platform.FileTimeToLocalFileTime(kReference) - kReference;
  request.Exclude = std::make_shared<ExcludeFilter>(
      platform, AddedTo(LoadExcludeSettings(platform), line.exclude), request.UpperFolder,
      request.LowerFolder);
  const PairPlan plan = WorkOutPlan(platform, request);
  // Tested before anything is written, so a refused pair leaves standard output empty.
  if (plan.Overlap != FolderOverlap::Apart) {
    std::fprintf(stderr, "Tandrel: %s: a folder cannot be brought in step with itself\n",
                 OverlapWords(plan.Overlap));
    return 2;
  }
  for (const PlanItem& item : plan.Items) {
    // Every name goes out escaped or, with --null, raw between NUL bytes: a name never makes a
    // line of its own nor reaches the terminal as a control.
    std::string entry = PlanAction(item);
    if (line.null) {
      entry += '\0';
      entry += RawPlanPath(platform, item.Path());
      entry += '\0';
    } else {
      entry += ' ';
      entry += EscapedPlanPath(platform, item.Path());
      entry += '\n';
    }
    Write(entry);
  }
  std::fflush(stdout);
  bool trouble = false;
  for (const PlanNotice& notice : plan.Notices) {
    // A link not followed and a folder past the depth limit are reported too, but do not count as
    // trouble and leave the exit status alone.
    const bool unread = notice.Why == StepCollector::Unseen::Unreadable ||
                        notice.Why == StepCollector::Unseen::DetailsUnknown;
    trouble = trouble || unread;
    std::fprintf(stderr, "Tandrel: %s %s\n", EscapedPlanPath(platform, notice.Path).c_str(),
                 UnseenWords(notice.Why));
  }
  // Trouble outranks the items: a plan with entries still exits 2 when part of a folder could not
  // be read, since the list may then be incomplete.
  if (trouble) return 2;
  return plan.Items.empty() ? 0 : 1;
}

}  // namespace tandrel
