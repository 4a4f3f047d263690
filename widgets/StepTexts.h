// SPDX-License-Identifier: GPL-3.0-or-later
// What a folder entry's in-step state says in words, for a screen reader and the entry's tip.
#pragma once

#include <QString>

#include <string>

#include "core/FolderStep.h"

namespace tandrel {

// What was not looked at below a pair, each part after a full stop: a folder that could not be
// read (`shownPath`), links to folders not followed, folders past the depth limit. `main` is
// left out, as the state's own text names it already.
inline QString NotLookedAt(const FolderStep& step, const QString& shownPath, StepState main) {
  QString text;
  if (main != StepState::Unreadable && !step.Unreadable.empty())
    text += QStringLiteral("．読めないフォルダ：%1").arg(shownPath);
  if (main != StepState::TooDeep && step.TooDeepLevel > 0)
    text += QStringLiteral("．深すぎて比べていないフォルダ：%1階層目から先").arg(step.TooDeepLevel);
  if (main != StepState::LinksNotFollowed && step.LinksNotFollowed > 0)
    text += QStringLiteral("．たどっていないリンク%1").arg(step.LinksNotFollowed);
  return text;
}

// The state in words; `shownPath` is the display text of the folder that could not be read.
// Empty for StepState::None.
inline QString StepText(const FolderStep& step, const QString& shownPath) {
  switch (step.State) {
    case StepState::InStep:
      return QStringLiteral("相手ディレクトリと中身の同じフォルダ");
    case StepState::DiffersInside:
      return QStringLiteral("相手ディレクトリと中身の異なるフォルダ（異なるファイル%1，"
                            "片方だけにある項目%2）")
                 .arg(step.Differing)
                 .arg(step.OneSided) +
             NotLookedAt(step, shownPath, step.State);
    case StepState::OnlyHere:
      return QStringLiteral("相手ディレクトリには存在しないフォルダ");
    case StepState::Reading:
      return QStringLiteral("相手ディレクトリと比べている途中のフォルダ");
    case StepState::Unreadable:
      return QStringLiteral("相手ディレクトリと比べられないフォルダ（読めないフォルダ：%1）")
                 .arg(shownPath) +
             NotLookedAt(step, shownPath, step.State);
    case StepState::LinksNotFollowed:
      return QStringLiteral("相手ディレクトリと同じかまだ分からないフォルダ（たどっていない"
                            "リンク%1）")
          .arg(step.LinksNotFollowed);
    case StepState::TooDeep:
      return QStringLiteral("相手ディレクトリと比べるには深すぎるフォルダ（%1階層目から先）")
                 .arg(step.TooDeepLevel) +
             NotLookedAt(step, shownPath, step.State);
    case StepState::None: break;
  }
  return {};
}

}  // namespace tandrel
