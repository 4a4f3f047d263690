// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowSystem.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace tandrel {

namespace {

// Holds back Qt's messages while the application object is built. WindowSystemGuard installs
// HoldMessage, which stores each message, or on a fatal one prints a single reason and ends the
// program. If the guard is destroyed normally, the stored messages are passed on in order.
QtMessageHandler previousHandler = nullptr;

struct HeldMessage {
  QtMsgType type;
  QString text;
};
std::vector<HeldMessage>& HeldMessages() {
  static std::vector<HeldMessage> held;
  return held;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// What stands in the way, in the user's terms.
std::string Reason() {
  const std::string platform = Variable("QT_QPA_PLATFORM");
  if (!platform.empty()) return "the window system '" + platform + "' cannot be used";
  const std::string x = Variable("DISPLAY");
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  if (x.empty() && wayland.empty())
    return "there is no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  std::string which;
  if (!x.empty()) which = "DISPLAY=" + x;
  // Both variables are named when both are set, as in "DISPLAY=:0, WAYLAND_DISPLAY=wayland-0".
  if (!wayland.empty()) which += (which.empty() ? "" : ", ") + ("WAYLAND_DISPLAY=" + wayland);
  return "the display cannot be reached (" + which + ")";
}

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "Tandrel: cannot open the window: %s\n", Reason().c_str());
    std::fflush(stderr);
    // Ends the process before Qt can abort it, and runs no destructors, so the held messages are
    // dropped.
    std::_Exit(kNoDisplayExitCode);
  }
  HeldMessages().push_back({type, text});
}

}  // namespace

WindowSystemGuard::WindowSystemGuard() { previousHandler = qInstallMessageHandler(HoldMessage); }

WindowSystemGuard::~WindowSystemGuard() {
  // Must come before the loop: with HoldMessage still installed, each message passed on would be
  // added to the list being walked.
  qInstallMessageHandler(previousHandler);
  for (const HeldMessage& message : HeldMessages()) {
    const QMessageLogContext context;
    qt_message_output(message.type, context, message.text);
  }
  HeldMessages().clear();
}

}  // namespace tandrel
