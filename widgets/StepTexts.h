// SPDX-License-Identifier: GPL-3.0-or-later
// What a folder entry's in-step state says in words, for a screen reader and the entry's tip.
#pragma once

#include <QString>

#include <string>

#include "core/FolderStep.h"

namespace tandrel {

// The state in words; `shownPath` is the display text of the folder that could not be read.
// Empty for StepState::None.
inline QString StepText(const FolderStep& step, const QString& shownPath) {
  switch (step.State) {
    case StepState::InStep:
      return QStringLiteral("相手ディレクトリと中身の同じフォルダ");
    case StepState::DiffersInside: {
      QString text = QStringLiteral("相手ディレクトリと中身の異なるフォルダ（異なるファイル%1，"
                                    "片方だけにある項目%2）")
                         .arg(step.Differing)
                         .arg(step.OneSided);
      if (!step.Unreadable.empty())
        text += QStringLiteral("．読めないフォルダ：%1").arg(shownPath);
      return text;
    }
    case StepState::OnlyHere:
      return QStringLiteral("相手ディレクトリには存在しないフォルダ");
    case StepState::Reading:
      return QStringLiteral("相手ディレクトリと比べている途中のフォルダ");
    case StepState::Unreadable:
      return QStringLiteral("相手ディレクトリと比べられないフォルダ（読めないフォルダ：%1）")
          .arg(shownPath);
    case StepState::None: break;
  }
  return {};
}

}  // namespace tandrel
