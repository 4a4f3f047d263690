// SPDX-License-Identifier: GPL-3.0-or-later
// Tandrel: keeps two folders in step by hand.
#include <QApplication>

#include <optional>

#include "app/CommandLine.h"
#include "app/PlanCommand.h"
#include "app/RunCommand.h"
#include "app/WindowSystem.h"
#include "forms/QtMessageBox.h"
#include "forms/QtTranslations.h"
#include "forms/Startup.h"
#include "platform/MemoryUse.h"
#include "platform/posix/PosixPlatform.h"

int main(int argc, char** argv) {
  tandrel::KeepLargeBlocksInHeap();
  tandrel::PosixPlatform platform;
  // Before the application object: a bad argument or --version needs no display.
  const tandrel::CommandLine line = tandrel::ReadCommandLine(argc, argv, platform);
  if (line.exitCode) return *line.exitCode;
  if (line.plan) return tandrel::PrintPlan(platform, line);
  if (line.run) return tandrel::RunPairCommand(platform, line);
  std::optional<tandrel::WindowSystemGuard> guard(std::in_place);
  QApplication app(argc, argv);
  guard.reset();
  QApplication::setDesktopFileName(QStringLiteral("com.quorrin.Tandrel"));
  tandrel::InstallQtTranslations();
  tandrel::QtMessageBox messageBoxes;
  return tandrel::RunProgram(app, platform, messageBoxes, line.folders);
}
