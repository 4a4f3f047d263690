// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/RunLogLines.h"

#include <chrono>
#include <charconv>
#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace tandrel {

namespace {

// The local time now in ISO 8601 with its offset, "2026-12-18T05:50:00+0900", by the
// platform's own idea of local time.
std::string LocalTimeText(Platform& platform) {
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  const FileTime utc = FileTimeFromUnix(sinceEpoch / 1'000'000'000, sinceEpoch % 1'000'000'000);
  const FileTime local = platform.FileTimeToLocalFileTime(utc);
  SystemTime t;
  if (!FileTimeToSystemTime(local, t)) return "-";
  // The offset is the difference between the two clocks in whole minutes: nine hours ahead gives
  // 540, written "+0900". The sign is taken off before the split into hours and minutes, so -210
  // becomes "-0330" with one sign in front.
  const std::int64_t offsetMinutes =
      (static_cast<std::int64_t>(local) - static_cast<std::int64_t>(utc)) /
      static_cast<std::int64_t>(60 * kFileTimeTicksPerSecond);
  const std::int64_t away = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d%02d", t.Year, t.Month,
                t.Day, t.Hour, t.Minute, t.Second, offsetMinutes < 0 ? '-' : '+',
                static_cast<int>(away / 60), static_cast<int>(away % 60));
  return text;
}

// The fields of a line after its time.
std::vector<std::string_view> FieldsOf(std::string_view line) {
  // Whatever stands before the first tab is passed over, so a line without a tab gives no fields.
  // Two tabs in a row give an empty field, which keeps the later ones at their index. The views
  // point into the caller's text and hold only as long as it does.
  std::vector<std::string_view> fields;
  std::size_t at = line.find('\t');
  while (at != std::string_view::npos) {
    const std::size_t next = line.find('\t', at + 1);
    fields.push_back(line.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
    at = next;
  }
  return fields;
}

// The whole text must be the number: "" and "12x" both fail, though "12x" has by then set the
// value to 12.
template <typename T>
bool NumberOf(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// A file's side from its size and time fields; no file for "-" or anything unreadable.
PlanSide SideOf(std::string_view size, std::string_view time) {
  PlanSide side;
  side.Exists = NumberOf(size, side.Size) && NumberOf(time, side.Time);
  // The size may have been read before the time failed; the reset keeps half a side from getting
  // out.
  if (!side.Exists) side = PlanSide{};
  return side;
}

}  // namespace

// Fields must hold no tab or line break, since the reader splits on both.
void Log(Platform& platform, std::initializer_list<std::string_view> fields) {
  std::string line = LocalTimeText(platform);
  for (const std::string_view field : fields) {
    line += '\t';
    line += field;
  }
  // The line goes out in one call with its end on it; LastRunInLog stops at a last line that lacks
  // one.
  line += '\n';
  (void)platform.AppendToLog(line);
}

// Sixteen hex digits of clock, then eight of random, so two runs begun at the same clock reading
// are still very unlikely to share an id.
std::string NewRunId() {
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  std::random_device random;
  char text[48];
  std::snprintf(text, sizeof text, "%016llx-%08x", static_cast<unsigned long long>(sinceEpoch),
                static_cast<unsigned>(random()));
  return text;
}

// An empty file gives "0" and a missing one "-", so SideOf can tell them apart when reading back.
std::string SizeField(const PlanSide& side) {
  return side.Exists ? std::to_string(side.Size) : std::string("-");
}

std::string TimeField(const PlanSide& side) {
  return side.Exists ? std::to_string(side.Time) : std::string("-");
}

// Reads from the oldest line on: each "run" line starts the report afresh and an "undo" line
// empties it, so what is left at the end is the last run, or none if it was undone. Lines too
// short or of an unknown kind are passed over.
std::optional<RunReport> LastRunInLog(std::string_view text) {
  std::optional<RunReport> run;
  std::map<std::string, std::size_t, std::less<>> actionOf;  // target -> index in Actions
  // Kept aside until the end, because removing an action at once would shift the indices held in
  // actionOf.
  std::set<std::size_t> dropped;  // actions skipped after their intent
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;  // a line never finished
    const std::vector<std::string_view> fields = FieldsOf(text.substr(at, end - at));
    at = end + 1;
    if (fields.empty()) continue;
    const std::string_view kind = fields[0];
    if (kind == "run" && fields.size() >= 4) {
      run.emplace();
      run->UpperFolder = std::string(fields[1]);
      run->LowerFolder = std::string(fields[2]);
      run->UsedTrash = fields[3] == "trash";
      if (fields.size() >= 5) run->Id = std::string(fields[4]);
      actionOf.clear();
      dropped.clear();
      continue;
    }
    if (!run) continue;
    if (kind == "undo") {
      run.reset();
      dropped.clear();
      continue;
    }
    // A deletion: "-" as the place means a folder was removed, while a bare "trash" means a
    // trashed file whose place was not recorded, so TrashPlace stays empty.
    if ((kind == ">-" || kind == "<-") && fields.size() >= 3) {
      RunAction action;
      action.Target = std::string(fields[1]);
      const std::string_view place = fields[2];
      action.What = place == "-" ? RunAction::Kind::RemovedFolder : RunAction::Kind::Trashed;
      if (place != "-" && place != "trash") action.TrashPlace = std::string(place);
      if (fields.size() >= 5) action.Left = SideOf(fields[3], fields[4]);
      ++run->Deleted;
      run->Actions.push_back(std::move(action));
      continue;
    }
    if ((kind == ">>" || kind == "<<") && fields.size() >= 3) {
      RunAction action;
      action.What = RunAction::Kind::Moved;
      action.From = std::string(fields[1]);
      action.Target = std::string(fields[2]);
      if (fields.size() >= 5) action.Left = SideOf(fields[3], fields[4]);
      ++run->Moved;
      run->Actions.push_back(std::move(action));
      continue;
    }
    if ((kind != ">" && kind != "<") || fields.size() < 5) continue;
    const std::string_view stage = fields[4];
    RunAction action;
    action.Target = std::string(fields[2]);
    if (stage == "folder") {
      action.What = RunAction::Kind::MadeFolder;
      run->Actions.push_back(std::move(action));
      continue;
    }
    if (stage == "skipped") {
      // Nothing of it stayed: the old file is back in its place.
      if (const auto found = actionOf.find(fields[2]); found != actionOf.end()) {
        // Forgetting the target lets a later line for the same file start a new action instead of
        // writing over the dropped one.
        dropped.insert(found->second);
        actionOf.erase(found);
      }
      continue;
    }
    if ((stage != "intent" && stage != "done") || fields.size() < 9) continue;
    action.Left = SideOf(fields[5], fields[6]);
    action.Old = SideOf(fields[7], fields[8]);
    // The old side decides: "-" for its size means nothing was there, so the copy is new.
    action.What = action.Old.Exists ? RunAction::Kind::Replaced : RunAction::Kind::CopiedNew;
    const std::string_view place = fields[3];
    if (place != "-" && place != "trash") action.TrashPlace = std::string(place);
    action.Unfinished = stage == "intent";
    // Only "done" counts, so a file with both an intent and a done line is counted once.
    if (!action.Unfinished) ++(kind == ">" ? run->ToLower : run->ToUpper);
    const auto found = actionOf.find(action.Target);
    if (found != actionOf.end()) {
      // The "done" line takes the place of its intent: an intent at index 2 is overwritten at
      // index 2, keeping the order undo relies on. An intent with no later line stays, marked
      // Unfinished.
      run->Actions[found->second] = std::move(action);
    } else {
      actionOf.emplace(action.Target, run->Actions.size());
      run->Actions.push_back(std::move(action));
    }
  }
  // With four actions and index 1 dropped, 0, 2 and 3 remain in that order.
  if (run && !dropped.empty()) {
    std::vector<RunAction> kept;
    for (std::size_t k = 0; k < run->Actions.size(); ++k)
      if (!dropped.count(k)) kept.push_back(std::move(run->Actions[k]));
    run->Actions = std::move(kept);
  }
  return run;
}

}  // namespace tandrel
