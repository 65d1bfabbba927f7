#include "forms/qt/platform_choice.h"

#include <QByteArray>
#include <QtGlobal>

namespace forms {

void choosePlatform() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    return;
  // Without DISPLAY the X11 platform cannot connect at all; trying it first would only print
  // the toolkit's warnings about the failed connection before Wayland is tried.
  const QByteArray platforms = qEnvironmentVariableIsEmpty("DISPLAY") ? "wayland" : "xcb;wayland";
  qputenv("QT_QPA_PLATFORM", platforms);
}

}  // namespace forms
