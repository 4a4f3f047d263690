// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Startup.h"

#include <QApplication>

#include <exception>

#include "forms/QtMessageBox.h"
#include "widgets/DialogCentring.h"

namespace tandrel {

ProgramWindows::~ProgramWindows() {
  if (frmFC == fc.get()) frmFC = nullptr;
  if (frmAbout == about.get()) frmAbout = nullptr;
  fc.reset();
  about.reset();
  main.reset();
}

std::unique_ptr<ProgramWindows> StartProgram(Platform& platform, MessageBoxService& messageBoxes,
                                             const StartFolders& folders) {
  auto windows = std::make_unique<ProgramWindows>();
  CentreDialogsOnTheirOwners();
  try {
    windows->main = std::make_unique<TfrmMain>(platform, messageBoxes);
  } catch (const std::exception& error) {
    // The settings could not be read: say why in an error box of the application (there is no
    // window to own it) and end without writing anything.
    if (auto* qtBoxes = dynamic_cast<QtMessageBox*>(&messageBoxes)) qtBoxes->SetOwner(nullptr);
    messageBoxes.MessageBox(error.what(), MB_OK | MB_ICONERROR);
    return nullptr;
  }
  TfrmMain& main = *windows->main;
  main.OpenGivenFolders(folders.upper, folders.lower);
  // From here on the program's message boxes belong to the main window.
  if (auto* qtBoxes = dynamic_cast<QtMessageBox*>(&messageBoxes)) qtBoxes->SetOwner(&main);
  try {
    main.FormCreate(&main);
  } catch (const std::exception& error) {
    messageBoxes.MessageBox(error.what(), MB_OK);
    if (!main.Enabled()) main.SetEnabled(true);  // leave a window the user can close
  }
  // A settings file that was kept aside or left alone: the user learns why the window shows
  // the defaults.
  if (!main.SettingsNotice().empty()) messageBoxes.MessageBox(main.SettingsNotice(), MB_OK);
  windows->about = std::make_unique<TfrmAbout>(&main);
  frmAbout = windows->about.get();
  windows->fc = std::make_unique<TfrmFC>(&main);
  frmFC = windows->fc.get();
  return windows;
}

int RunProgram(QApplication& app, Platform& platform, QtMessageBox& messageBoxes,
               const StartFolders& folders) {
  std::unique_ptr<ProgramWindows> windows = StartProgram(platform, messageBoxes, folders);
  if (!windows) return 0;
  windows->main->show();
  app.exec();
  messageBoxes.SetOwner(nullptr);
  return 0;
}

}  // namespace tandrel
