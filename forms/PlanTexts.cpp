// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/PlanTexts.h"

#include <QLocale>
#include <QStringList>

namespace tandrel {

// Turns plans, run reports and undo reports into the Japanese text the window shows. The item
// functions return QString for a table's cells and build on one another: ActionText falls back to
// DirectionText, and ItemReasonText extends ReasonText. The box functions return UTF-8
// std::string, start from a fixed sentence and append one more for each count above zero. They
// share ActionsOf for counting and kNamedInBox for capping lists of names. Paths pass through
// Platform::DisplayText before they are shown. Nothing here changes a file or a report.
QString Digits(std::uint64_t n) {
  // The English locale is named outright so that the separator stays a comma whatever locale the
  // user runs: 999 stays "999", 1000 becomes "1,000".
  return QLocale(QLocale::English).toString(static_cast<qulonglong>(n));
}

// Returns string literals, so the caller never frees them. There is no default case, which lets a
// compiler warn when a new SkipCause has no words here.
const char* SkipCauseText(SkipCause cause) {
  switch (cause) {
    case SkipCause::SourceChanged: return "コピー元が変わっていました";
    case SkipCause::TargetChanged: return "コピー先が変わっていました";
    case SkipCause::Conflict: return "方向が選ばれていません";
    case SkipCause::NoSpace: return "空き容量が足りません";
    case SkipCause::TrashFailed: return "ごみ箱に移動できません";
    case SkipCause::CopyFailed: return "コピーに失敗しました";
    case SkipCause::FolderNotMade: return "フォルダを作れませんでした";
    case SkipCause::NotStarted: return "中止したため行いませんでした";
    case SkipCause::SourceChangedWhileCopied: return "コピーの途中でコピー元が変わりました";
    case SkipCause::DriveGone: return "ドライブが見つかりません";
  }
  // Reached only for a value outside the listed causes; it gets the general copy failure wording,
  // so a skipped file is never shown with an empty reason.
  return "コピーに失敗しました";
}

QString DirectionText(PlanDirection direction) {
  switch (direction) {
    case PlanDirection::UpperToLower: return QStringLiteral("上から下へ");
    case PlanDirection::LowerToUpper: return QStringLiteral("下から上へ");
    case PlanDirection::Conflict: return QStringLiteral("？ 未選択");
  }
  return {};
}

QString ActionText(const PlanItem& item) {
  // The conflict test comes first: a deletion or move whose direction is not picked yet must read
  // as undecided, not as something the run will do. Copies fall through to the direction as well.
  if (item.Direction != PlanDirection::Conflict) {
    if (item.Action == PlanKind::Delete) return QStringLiteral("削除（ごみ箱へ）");
    if (item.Action == PlanKind::Move) return QStringLiteral("移動");
  }
  return DirectionText(item.Direction);
}

QString ItemPathText(Platform& platform, const PlanItem& item) {
  const QString path = QString::fromStdString(platform.DisplayText(item.Path()));
  // For a move, item.Path() supplies the right end of the arrow and item.From the left; From is
  // not read for other actions.
  if (item.Action != PlanKind::Move) return path;
  return QString::fromStdString(platform.DisplayText(item.From)) + QStringLiteral(" → ") + path;
}

QString ReasonText(PlanReason reason) {
  switch (reason) {
    case PlanReason::UpperNewer: return QStringLiteral("上が新しい");
    case PlanReason::LowerNewer: return QStringLiteral("下が新しい");
    // The words name the side that lacks the item, so OnlyUpper speaks of the lower pane and
    // OnlyLower of the upper one.
    case PlanReason::OnlyUpper: return QStringLiteral("下にない");
    case PlanReason::OnlyLower: return QStringLiteral("上にない");
    case PlanReason::SameTimeOtherSize: return QStringLiteral("同じ時刻でサイズが違う");
    case PlanReason::HourApart: return QStringLiteral("ちょうど1時間ずれている");
    case PlanReason::ChangedInUpper: return QStringLiteral("前回の揃えの後で上段で変更");
    case PlanReason::ChangedInLower: return QStringLiteral("前回の揃えの後で下段で変更");
    case PlanReason::ChangedOnBoth: return QStringLiteral("前回の揃えの後で両方で変更");
    case PlanReason::NewOnBoth: return QStringLiteral("前回の揃えの後で両方に新しく作成");
    case PlanReason::GoneFromUpper: return QStringLiteral("前回の揃えの後で上段で削除");
    case PlanReason::GoneFromLower: return QStringLiteral("前回の揃えの後で下段で削除");
    case PlanReason::GoneFromUpperChangedInLower:
      return QStringLiteral("上段で削除，下段で変更");
    case PlanReason::GoneFromLowerChangedInUpper:
      return QStringLiteral("下段で削除，上段で変更");
    case PlanReason::MovedInUpper: return QStringLiteral("前回の揃えの後で上段で移動");
    case PlanReason::MovedInLower: return QStringLiteral("前回の揃えの後で下段で移動");
  }
  return {};
}

QString ItemReasonText(const PlanItem& item) {
  QString text = ReasonText(item.Reason);
  // Picks the side being copied from and the side being written over. Anything but UpperToLower is
  // read as going up, so the upper side is then the one replaced.
  const bool down = item.Direction == PlanDirection::UpperToLower;
  const PlanSide& from = down ? item.Upper : item.Lower;
  const PlanSide& over = down ? item.Lower : item.Upper;
  // The memory says which side changed; the one it replaces may still be the newer (a file put
  // back from a backup).
  if ((item.Reason == PlanReason::ChangedInUpper || item.Reason == PlanReason::ChangedInLower) &&
      item.Action == PlanKind::Copy && !item.Folder && from.Exists && over.Exists &&
      over.Time > from.Time)
    text += QStringLiteral("，新しい方を置き換え");
  return text;
}

QString NoticeText(Platform& platform, const PlanNotice& notice) {
  const QString path = QString::fromStdString(platform.DisplayText(notice.Path));
  switch (notice.Why) {
    case StepCollector::Unseen::Unreadable:
      return QStringLiteral("読めないフォルダ：%1").arg(path);
    case StepCollector::Unseen::LinkNotFollowed:
      return QStringLiteral("たどっていないリンク：%1").arg(path);
    case StepCollector::Unseen::TooDeep:
      return QStringLiteral("深すぎて比べていないフォルダ：%1").arg(path);
    case StepCollector::Unseen::DetailsUnknown:
      return QStringLiteral("詳細の読めない項目：%1").arg(path);
  }
  return path;
}

namespace {

std::string Count(std::size_t n) { return std::to_string(n); }

// Walks the whole action list on each call. With trashedOnly, an action counts only if it recorded
// a place in the trash, so three replacements of which one has an empty TrashPlace give 2.
std::size_t ActionsOf(const RunReport& report, RunAction::Kind kind, bool trashedOnly = false) {
  std::size_t n = 0;
  for (const RunAction& action : report.Actions)
    if (action.What == kind && (!trashedOnly || !action.TrashPlace.empty())) ++n;
  return n;
}

}  // namespace

const char* OverlapMessage(FolderOverlap overlap) {
  switch (overlap) {
    case FolderOverlap::Same:
      return "上と下が同じフォルダのため，揃えられません．別々のフォルダを開いてください．";
    case FolderOverlap::FirstInside:
      return "上のフォルダが下のフォルダの中にあるため，揃えられません．";
    case FolderOverlap::SecondInside:
      return "下のフォルダが上のフォルダの中にあるため，揃えられません．";
    // Folders that do not overlap need no message and share the empty string below; RunSummaryText
    // tests for Apart itself before calling.
    case FolderOverlap::Apart:
      break;
  }
  return "";
}

std::string RunSummaryText(Platform& platform, const RunReport& report) {
  // An overlap message stands alone: none of the counts in the report are read or shown.
  if (report.Overlap != FolderOverlap::Apart) return OverlapMessage(report.Overlap);
  // Appended piece by piece: GCC 12 takes `"text" + std::string` for an overlapping copy.
  std::string text;
  if (report.Cancelled) text += "途中で中止しました．\n";
  // This sentence is always written, zeros included, so a run that copied nothing still says so.
  // The sentences after it appear only for counts above zero.
  text.append("下へ ").append(Count(report.ToLower)).append(" 個，上へ ");
  text.append(Count(report.ToUpper)).append(" 個のファイルをコピーしました．");
  if (report.FoldersMade > 0)
    text.append("\nフォルダを ").append(Count(report.FoldersMade)).append(" 個作りました．");
  // Only replaced files with a recorded trash place are counted, because the sentence states that
  // they went there.
  if (const std::size_t trashed = ActionsOf(report, RunAction::Kind::Replaced, true); trashed > 0)
    text.append("\n置き換えた ").append(Count(trashed)).append(" 個のファイルをごみ箱に移動しました．");
  if (const std::size_t deleted = ActionsOf(report, RunAction::Kind::Trashed); deleted > 0)
    text.append("\n削除した ").append(Count(deleted)).append(" 個のファイルをごみ箱に移動しました．");
  if (const std::size_t removed = ActionsOf(report, RunAction::Kind::RemovedFolder); removed > 0)
    text.append("\n空になった ").append(Count(removed)).append(" 個のフォルダを削除しました．");
  if (const std::size_t moved = ActionsOf(report, RunAction::Kind::Moved); moved > 0)
    text.append("\n").append(Count(moved)).append(" 個のファイルやフォルダを移動しました．");
  // A drive gone is told once, for all the files it stopped, not file by file.
  std::vector<const SkippedItem*> named;
  std::size_t driveGone = 0;
  // Splits the skipped files in one pass, keeping their order. The vector holds pointers into
  // report.Skipped, valid because the report is const here and outlives the call. With 40 skipped,
  // 37 of them DriveGone, the box gives 37 in one sentence and names from the other 3.
  for (const SkippedItem& item : report.Skipped)
    if (item.Cause == SkipCause::DriveGone)
      ++driveGone;
    else
      named.push_back(&item);
  if (driveGone > 0) {
    text.append("\nドライブが見つかりません．取り外されたか，接続が切れています．残りの ");
    text.append(Count(driveGone)).append(" 個のファイルは行いませんでした．");
  }
  if (!named.empty()) {
    text.append("\n").append(Count(named.size())).append(" 個のファイルは飛ばしました：");
    // Stops at whichever comes first, the end of the list or kNamedInBox. Eight files give five
    // named lines and then a line counting the other 3; exactly five give no such line.
    for (std::size_t k = 0; k < named.size() && k < kNamedInBox; ++k)
      text.append("\n")
          .append(platform.DisplayText(named[k]->Path))
          .append("（")
          .append(SkipCauseText(named[k]->Cause))
          .append("）");
    if (named.size() > kNamedInBox)
      text.append("\nほか ").append(Count(named.size() - kNamedInBox)).append(" 個");
  }
  // The undo hint needs both a run that used the trash and at least one recorded action. A
  // cancelled run can still show it for what was done before the stop.
  if (report.UsedTrash && !report.Actions.empty())
    text.append("\nﾌｧｲﾙ メニューの「直前の揃えを元に戻す」（Ctrl+Z）で元に戻せます．");
  return text;
}

std::string UndoQuestionText(Platform& platform, const RunReport& run) {
  std::string text = kUndoQuestion;
  text.append("\n上：").append(platform.DisplayText(run.UpperFolder));
  text.append("\n下：").append(platform.DisplayText(run.LowerFolder));
  // Each count comes from the run's recorded actions, and each sentence tells the reverse of one
  // kind: new copies go to the trash, while replaced and trashed files come back from it.
  if (const std::size_t made = ActionsOf(run, RunAction::Kind::CopiedNew); made > 0)
    text.append("\nコピーした ").append(Count(made)).append(" 個のファイルをごみ箱に移動します．");
  if (const std::size_t replaced = ActionsOf(run, RunAction::Kind::Replaced); replaced > 0)
    text.append("\n置き換えた ").append(Count(replaced)).append(" 個のファイルをごみ箱から戻します．");
  if (const std::size_t folders = ActionsOf(run, RunAction::Kind::MadeFolder); folders > 0)
    text.append("\n作った ").append(Count(folders)).append(" 個のフォルダを空なら取り除きます．");
  if (const std::size_t deleted = ActionsOf(run, RunAction::Kind::Trashed); deleted > 0)
    text.append("\n削除した ").append(Count(deleted)).append(" 個のファイルをごみ箱から戻します．");
  if (const std::size_t removed = ActionsOf(run, RunAction::Kind::RemovedFolder); removed > 0)
    text.append("\n削除した ").append(Count(removed)).append(" 個のフォルダを作り直します．");
  if (const std::size_t moved = ActionsOf(run, RunAction::Kind::Moved); moved > 0)
    text.append("\n移動した ").append(Count(moved)).append(" 個のファイルやフォルダを元の場所に戻します．");
  text.append("\nその後に変わったファイルはそのままにします．");
  return text;
}

std::string UndoSummaryText(Platform& platform, const UndoReport& report) {
  std::string text = Count(report.Restored);
  text.append(" 個のファイルを元に戻し，").append(Count(report.Removed));
  text.append(" 個を取り除きました（ファイルはごみ箱へ）．");
  if (!report.LeftAlone.empty()) {
    text.append("\n次の ").append(Count(report.LeftAlone.size()));
    text.append(" 個は揃えた後に変わっていたため，そのままにしました：");
    // This list and the one for files gone from the trash are capped separately, so the box can
    // name up to ten files in all.
    for (std::size_t k = 0; k < report.LeftAlone.size() && k < kNamedInBox; ++k)
      text.append("\n").append(platform.DisplayText(report.LeftAlone[k]));
    if (report.LeftAlone.size() > kNamedInBox)
      text.append("\nほか ").append(Count(report.LeftAlone.size() - kNamedInBox)).append(" 個");
  }
  if (!report.GoneFromTrash.empty()) {
    text.append("\n次の ").append(Count(report.GoneFromTrash.size()));
    text.append(" 個は元のファイルがもうごみ箱にないため，そのままにしました：");
    for (std::size_t k = 0; k < report.GoneFromTrash.size() && k < kNamedInBox; ++k)
      text.append("\n").append(platform.DisplayText(report.GoneFromTrash[k]));
    if (report.GoneFromTrash.size() > kNamedInBox)
      text.append("\nほか ").append(Count(report.GoneFromTrash.size() - kNamedInBox)).append(" 個");
  }
  return text;
}

std::string ForgetMemoryQuestion(Platform& platform, const std::string& upperFolder,
                                 const std::string& lowerFolder) {
  std::string text = "前回の揃えの記録を消しますか？";
  text.append("\n上：").append(platform.DisplayText(upperFolder));
  text.append("\n下：").append(platform.DisplayText(lowerFolder));
  // Tells the user the cost of agreeing: the next plan holds no deletions or moves.
  // MemoryNoticeText says the same of a record set aside, so keep the two wordings in step.
  text.append("\n次の計画は記録を使わずに作ります（削除や移動は行いません）．");
  return text;
}

QString MemoryNoticeText(const PairPlan& plan) {
  QStringList lines;
  // The parentheses around the conditional make the closing sentence follow either opening;
  // without them it would join only the second. Since + binds tighter than <<, both parts form one
  // line of the list.
  if (plan.Memory == PlanMemory::SetAside)
    lines << (plan.MemoryAside.empty()
                  ? QStringLiteral("前回の揃えの記録が読めません．")
                  : QStringLiteral("前回の揃えの記録が読めないため，「%1」として取っておきました．")
                        .arg(QString::fromStdString(plan.MemoryAside))) +
                 QStringLiteral("今回は記録を使わずに計画しました（削除や移動は行いません）．");
  std::size_t fromUpper = 0, fromLower = 0;  // guarded deletions, by the side that looks wiped
  // A guarded deletion going down removes files from the lower side because they are missing
  // above, so it counts against the upper side. Twelve such rows produce a notice that the upper
  // folder looks wiped and that 12 deletions below are unchecked.
  for (const PlanItem& item : plan.Items)
    if (item.Guarded) ++(item.Direction == PlanDirection::UpperToLower ? fromUpper : fromLower);
  // The two-string arg fills %1 and %2 in one step; the next arg takes the lowest marker left, %3,
  // for the row count.
  const auto wiped = [&lines](const QString& side, const QString& other, std::size_t rows) {
    lines << QStringLiteral("%1のフォルダが空か，前回の揃えの後で大半のファイルがなくなっています"
                            "（取り付けていないドライブや消し間違いかもしれません）．%2で削除する "
                            "%3 個の行はチェックを外してあります．確かめてから選んでください．")
                 .arg(side, other)
                 .arg(rows);
  };
  if (fromUpper > 0) wiped(QStringLiteral("上"), QStringLiteral("下"), fromUpper);
  if (fromLower > 0) wiped(QStringLiteral("下"), QStringLiteral("上"), fromLower);
  // Up to three notices, one per line; an empty list joins to an empty string, which is how the
  // caller learns there is nothing to say.
  return lines.join(QLatin1Char('\n'));
}

}  // namespace tandrel
