// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start: the three windows in their order, and the message loop.
#pragma once

#include <memory>
#include <string>

#include "forms/About.h"
#include "forms/FC.h"
#include "forms/MainFrm.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"

class QApplication;

namespace tandrel {

class QtMessageBox;

// Folders to open in place of the stored ones, as drive paths ending with a backslash; an
// empty one leaves its pane to its stored folder.
struct StartFolders {
  std::string upper;
  std::string lower;
};

// The windows of a running program; they are the global frmMain, frmAbout and frmFC while
// they live.
struct ProgramWindows {
  ProgramWindows() = default;
  ProgramWindows(ProgramWindows&&) = default;
  ProgramWindows& operator=(ProgramWindows&&) = default;
  ~ProgramWindows();

  std::unique_ptr<TfrmMain> main;
  std::unique_ptr<TfrmAbout> about;
  std::unique_ptr<TfrmFC> fc;
};

// Everything before the message loop: the main window (which reads the settings), its creation
// event, then the About box and the result window. A failure while the main window is made
// (a stored setting of the wrong type) is shown in one message box and gives no windows.
// `messageBoxes` is used for that box and by the main window. Given folders are opened in place
// of the stored ones.
std::unique_ptr<ProgramWindows> StartProgram(Platform& platform, MessageBoxService& messageBoxes,
                                             const StartFolders& folders = {});

// The whole run: StartProgram, then the message loop until the main window is closed.
// Returns the program's exit code, which is always 0.
int RunProgram(QApplication& app, Platform& platform, QtMessageBox& messageBoxes,
               const StartFolders& folders = {});

}  // namespace tandrel
