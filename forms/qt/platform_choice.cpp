#include "forms/qt/platform_choice.h"

#include <QByteArray>
#include <QtGlobal>

namespace forms::qt {

void choosePlatform() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    return;
  // Without DISPLAY the X11 platform cannot connect at all; trying it first would only print
  // the toolkit's warnings about the failed connection before Wayland is tried.
  const QByteArray platforms = qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland" : "xcb;wayland";
  qputenv("QT_QPA_PLATFORM", platforms);
}

const char* platformHelp() {
  return "Where an X display is set (DISPLAY), also in a Wayland session with\n"
         "XWayland, the program runs on X11; where only Wayland is offered, it runs\n"
         "on Wayland. QT_QPA_PLATFORM=wayland (or xcb) chooses otherwise.\n";
}

}  // namespace forms::qt
