// SPDX-License-Identifier: GPL-3.0-or-later
// The small signs drawn over a folder entry's picture that tell whether the folder is in step
// with its namesake in the other list. The folder picture stays as it is underneath.
#pragma once

#include <QIcon>
#include <QRectF>

#include "core/FolderStep.h"

class QPainter;

namespace tandrel {

// Draws the sign of `state` into the square `box`: a check on green (in step), an exclamation
// mark on red (differs inside), a plus on blue (only here), three dots on grey (being read), a
// question mark on grey (cannot be read), a chain on amber (links not followed), an arrow down
// on amber (too deep). Nothing for StepState::None.
void DrawStepSign(QPainter& painter, StepState state, const QRectF& box);

// `picture` with the sign of `state` over its lower right part, at every size and ratio.
QIcon StepIcon(const QIcon& picture, StepState state);

}  // namespace tandrel
