// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program may place its windows (everywhere but under Wayland), every dialog and box
// that has an owner opens with its frame centred on the owner's frame, within the owner's
// screen. Qt places a dialog before the window manager has framed it, guessing the frame from
// the other windows; under a window manager such as openbox that guess leaves the box a title
// bar or two above the centre, depending on whether the frame came before Qt's request or
// after. So the dialog is placed once more when it is on the screen with its frame. A dialog
// that places itself (it has moved itself by then) is left where it went.
#pragma once

namespace tandrel {

// Once per program; later calls do nothing.
void CentreDialogsOnTheirOwners();

}  // namespace tandrel
