// Tandrel: keeps two folders in step by hand.
#include <QApplication>

#include "forms/QtMessageBox.h"
#include "forms/Startup.h"
#include "platform/posix/PosixPlatform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::unique_ptr<tandrel::Platform> platform = tandrel::CreatePosixPlatform();
  tandrel::QtMessageBox messageBoxes;
  return tandrel::RunProgram(app, *platform, messageBoxes);
}
