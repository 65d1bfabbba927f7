#pragma once

// The choice between the toolkit's X11 and Wayland platforms, made before the application
// object exists.

namespace forms::qt {

// Where the session offers an X display (DISPLAY is set, as in a Wayland session with
// XWayland), the program runs on X11, where it can place its window and the window manager
// draws its title bar; if that display cannot be opened it falls back to Wayland. Where only
// Wayland is offered, it runs on Wayland. A platform that the user has chosen in
// QT_QPA_PLATFORM is left alone. It must be called
// before the application object is made; it only sets QT_QPA_PLATFORM.
void choosePlatform();

// What --help says of that choice: a paragraph of whole lines.
const char* platformHelp();

}  // namespace forms::qt
