// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/MemoryRecord.h"

#include <algorithm>

#include "core/FolderStep.h"

namespace tandrel {

namespace {

struct Now {
  bool Exists = false;
  bool Folder = false;
  RememberedSide Side;
};

Now Look(Platform& platform, const std::string& path) {
  Now now;
  SearchRec details;
  if (!platform.GetFileDetails(path, details) || details.DetailsUnknown) return now;
  now.Exists = true;
  now.Folder = (details.Attr & faDirectory) != 0;
  now.Side = now.Folder ? RememberedSide{0, 0, details.FileId}
                        : RememberedSide{details.Size, details.Time, details.FileId};
  return now;
}

// A path below the pair's folder of either side, from a drive path.
std::string Below(const PairPlan& plan, const std::string& drivePath) {
  for (const std::string* top : {&plan.UpperFolder, &plan.LowerFolder})
    if (drivePath.compare(0, top->size(), *top) == 0) return drivePath.substr(top->size());
  return {};
}

bool Under(std::string_view path, std::string_view folder) {
  return path.substr(0, folder.size()) == folder;
}

}  // namespace

PairMemory MemoryAfterRun(Platform& platform, const PairPlan& plan, const PairMemory& before,
                          const std::string& scope, FileTime localOffset) {
  PairMemory after;
  after.UpperPlace = before.UpperPlace;
  after.LowerPlace = before.LowerPlace;
  // Where the plan did not look, the memory before holds.
  std::vector<std::string> unseen;
  for (const PlanNotice& notice : plan.Notices) {
    std::string path = Below(plan, notice.Path);
    if (!path.empty()) unseen.push_back(std::move(path));
  }
  // The memory before is kept in part only where the plan looked at part of the pair.
  const bool keepsBefore = !scope.empty() || !unseen.empty();
  after.Reserve((keepsBefore ? before.Entries().size() : 0) +
                    (plan.InStep ? plan.InStep->Entries().size() : 0) + plan.Items.size(),
                (keepsBefore ? before.PathBytes() : 0) +
                    (plan.InStep ? plan.InStep->PathBytes() : 0));
  for (const PairMemory::Entry& entry : before.Entries()) {
    const std::string_view path = before.PathOf(entry);
    const bool outside = !scope.empty() && !Under(path, scope);
    const bool notLooked = std::any_of(unseen.begin(), unseen.end(),
                                       [&](const std::string& u) { return Under(path, u); });
    if (outside || notLooked) after.Add(path, entry.Folder, entry.Upper, entry.Lower);
  }
  if (plan.InStep)
    for (const PairMemory::Entry& entry : plan.InStep->Entries())
      after.Add(plan.InStep->PathOf(entry), entry.Folder, entry.Upper, entry.Lower);

  const FileTime step = std::max(platform.WriteTimeStep(plan.UpperFolder),
                                 platform.WriteTimeStep(plan.LowerFolder));
  std::vector<std::pair<std::string, std::string>> looks;  // upper, lower path below the pair
  for (const PlanItem& item : plan.Items) {
    looks.emplace_back(item.UpperPath, item.LowerPath);
    // What a folder moved whole held, under its new name.
    if (item.Action == PlanKind::Move && item.Folder)
      for (auto it = before.LowerBound(item.From);
           it != before.Entries().end() && Under(before.PathOf(*it), item.From); ++it) {
        const std::string rest(before.PathOf(*it).substr(item.From.size()));
        if (rest.empty()) continue;
        looks.emplace_back(item.UpperPath + rest, item.LowerPath + rest);
      }
  }
  for (const auto& [upperPath, lowerPath] : looks) {
    const Now upper = Look(platform, plan.UpperFolder + upperPath);
    const Now lower = Look(platform, plan.LowerFolder + lowerPath);
    const std::string& path = upperPath;
    if (upper.Exists && lower.Exists && upper.Folder == lower.Folder &&
        (upper.Folder || (upper.Side.Size == lower.Side.Size &&
                          WouldMarkSame(upper.Side.Time, lower.Side.Time, localOffset, step)))) {
      after.Add(path, upper.Folder, upper.Side, lower.Side);
    } else if (upper.Exists || lower.Exists) {
      // Left apart by the run: as the memory before had it, so the next plan judges it alike.
      const PairMemory::Entry* was = before.Find(path);
      if (!was && lowerPath != path) was = before.Find(lowerPath);
      if (was) after.Add(path, was->Folder, was->Upper, was->Lower);
    }
  }
  after.Seal();
  return after;
}

}  // namespace tandrel
