// SPDX-License-Identifier: GPL-3.0-or-later
// What each mark of a file entry says in words: the legend of the About box, also read out for
// the list entries by a screen reader.
#pragma once

namespace tandrel {

// The words of mark 1 to 4 (same, newer, no namesake, older); nullptr for any other mark.
inline const char* MarkText(int mark) {
  switch (mark) {
    case 1: return "相手ディレクトリと同じファイル";
    case 2: return "相手ディレクトリより新しいファイル";
    case 3: return "相手ディレクトリには存在しないファイル";
    case 4: return "相手ディレクトリより古いファイル";
    default: return nullptr;
  }
}

}  // namespace tandrel
