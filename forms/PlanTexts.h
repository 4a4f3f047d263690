// SPDX-License-Identifier: GPL-3.0-or-later
// The words the window uses for bringing a pair in step: what each item of a plan does and why,
// what the plan could not look at, why a file was skipped, and the boxes that close a run and
// its undo.
#pragma once

#include <QString>

#include <string>

#include "core/PairPlan.h"
#include "ops/PlanRun.h"
#include "platform/Platform.h"

namespace tandrel {

// A count in groups of three with a comma: "1,048,576".
QString Digits(std::uint64_t n);

// How many skipped or untouched files a closing box names; the rest are counted.
inline constexpr std::size_t kNamedInBox = 5;

// Why a file was not copied, in a few words ("コピー元が変わっていました").
const char* SkipCauseText(SkipCause cause);

// The direction of an item: "上から下へ", "下から上へ", or for a conflict without a picked
// direction "？ 未選択".
QString DirectionText(PlanDirection direction);

// What an item does: its direction for a copy or a conflict, "削除（ごみ箱へ）" for a deletion,
// "移動" for a move.
QString ActionText(const PlanItem& item);

// The path of an item as the preview shows it; a move's as "from → to".
QString ItemPathText(Platform& platform, const PlanItem& item);

// Why the item is in the plan, in the words of the lists' marks ("上が新しい", "下にない" ...).
QString ReasonText(PlanReason reason);

// Why the item is in the plan, with what the run does that may surprise: a file changed on one
// side since the last run that goes over a newer one ("…，新しい方を置き換え").
QString ItemReasonText(const PlanItem& item);

// A place the plan could not look at: "読めないフォルダ：C:\\up\\locked\\".
QString NoticeText(Platform& platform, const PlanNotice& notice);

// The closing box of a run: how many files went each way, the folders made, the files
// replaced that went to the trash, the files skipped with why (the first few by name), and,
// for a run that can be undone, how.
std::string RunSummaryText(Platform& platform, const RunReport& report);

// The question before an undo: the pair, and what the undo takes away and brings back.
std::string UndoQuestionText(Platform& platform, const RunReport& run);

// The closing box of an undo: files restored and removed, and those left alone by name.
std::string UndoSummaryText(Platform& platform, const UndoReport& report);

// Why a pair whose folders overlap is not brought in step (FolderOverlap other than Apart).
const char* OverlapMessage(FolderOverlap overlap);

// The question before the memory of a pair is forgotten, naming the pair.
std::string ForgetMemoryQuestion(Platform& platform, const std::string& upperFolder,
                                 const std::string& lowerFolder);

// What the preview says above its table of how the memory of the pair bears on the plan: the
// memory set aside, a side that looks wiped. Empty when there is nothing to say.
QString MemoryNoticeText(const PairPlan& plan);

inline constexpr const char* kNoMemoryMessage = "この組には前回の揃えの記録がありません．";
inline constexpr const char* kMemoryForgotten = "前回の揃えの記録を消しました．";
inline constexpr const char* kMemoryNotForgotten = "前回の揃えの記録を消せませんでした．";
inline constexpr const char* kMemoryNotKept = "前回の揃えの記録を書き込めませんでした．";
inline constexpr const char* kNothingToAlign = "揃えるものはありません．";

inline constexpr const char* kUndoQuestion = "直前の揃えを元に戻しますか？";

}  // namespace tandrel
