// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is given of a pane's file list. Of the four views stacked in the list
// only the one on the screen is in the accessibility tree; it is a list whose items are the
// entries, one item each in every view style, named by the entry's name and described by its
// mark in words (in the details style followed by the size and the time). Only the view on
// the screen tells of the current entry.
#pragma once

class QAbstractItemView;

namespace tandrel {

// Makes the interfaces above the ones Qt gives these widgets; once per program.
void InstallListAccessibility();

// Whether `view` is the view its list shows now.
bool ShownEntryView(const QAbstractItemView* view);

// Tells a screen reader that the current entry of `view` has the focus, when `view` is shown
// and has the keyboard focus.
void AnnounceCurrentEntry(QAbstractItemView* view);

}  // namespace tandrel
