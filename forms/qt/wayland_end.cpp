#include "forms/qt/wayland_end.h"

#include <dlfcn.h>

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <cstring>

namespace forms::qt {

namespace {

struct WaylandDisplay;  // libwayland-client's wl_display, only ever passed through.
using RoundTrip = int (*)(WaylandDisplay*);

// libwayland-client's own round trip, looked up in the copy that the toolkit's Wayland
// platform has loaded: the program needs the library only where that platform runs.
RoundTrip loadedRoundTrip() {
  void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr)
    return nullptr;
  void* symbol = dlsym(library, "wl_display_roundtrip");
  // The platform keeps the library loaded until the process ends.
  dlclose(library);
  RoundTrip function = nullptr;
  static_assert(sizeof function == sizeof symbol);
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

}  // namespace

void finishWaylandReads() noexcept {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    return;
  QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
  if (native == nullptr)
    return;
  auto* display = static_cast<WaylandDisplay*>(native->nativeResourceForIntegration("wl_display"));
  const RoundTrip roundTrip = loadedRoundTrip();
  // A broken connection answers at once, with an error that the teardown meets again.
  if (display != nullptr && roundTrip != nullptr)
    roundTrip(display);
}

}  // namespace forms::qt
