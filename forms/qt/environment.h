#pragma once

// The toolkit's environment variables that decide how the window is shown, checked before the
// application object is made, so that a value that makes no sense ends the start in one line
// instead of crashing, hanging or showing a broken window.

#include <span>
#include <string>
#include <vector>

#include "forms/scaling.h"

namespace forms::qt {

// The range of the window's scale, whatever sets it, is that of every realisation:
// kSmallestScale to kLargestScale (forms/scaling.h).

// The fewest bits per pixel with which the picture boxes show their colours.
inline constexpr int kFewestBitsPerPixel = 15;

// Checks the depth of the screen that the window opens on, in bits per pixel. Raises a
// StartError with kExitCannotStart below kFewestBitsPerPixel.
void checkScreenDepth(int bitsPerPixel);

// The keys of the platform plugins that the toolkit can load, in lower case, sorted and without
// repeats. They are read from the plugins' metadata without loading the plugins, in the
// toolkit's plugin folder, in the folders of QT_PLUGIN_PATH and in QT_QPA_PLATFORM_PLUGIN_PATH.
std::vector<std::string> availablePlatforms();

// The platforms on which the window works as it should, sorted: the desktop's X11 and Wayland,
// and the two that the tests run on.
inline constexpr const char* kSupportedPlatforms[] = {"minimal", "offscreen", "wayland", "xcb"};

// Checks a value of QT_QPA_PLATFORM: the platform plugins to try in turn, separated by ';',
// each a plugin's key followed by options after ':' if it has any. Every key must be one of
// kSupportedPlatforms and one of `available`. A value that is null or empty leaves the choice
// to the toolkit. Raises a StartError with kExitUsage that names the first key which is not
// supported or not available, and lists those that are.
void checkPlatformList(const char* value, std::span<const std::string> available);

// Checks a value of QT_WAYLAND_SHELL_INTEGRATION, the shells to try in turn, separated by ';':
// the window is a desktop window, which only the xdg-shell gives it. A value that is null or
// empty leaves the toolkit's default, which is that shell. Raises a StartError with kExitUsage
// otherwise.
void checkShellIntegration(const char* value);

// Checks a value of QT_LOGGING_CONF, the file of logging rules that the toolkit reads whole at
// start: it must be a readable regular file, not a device or a pipe that never ends. Raises a
// StartError with kExitUsage otherwise.
void checkLoggingConfiguration(const char* value);

// Refuses any value of QT_QPA_GENERIC_PLUGINS, the input plugins that the toolkit would load
// for a device: the window needs none, and they read devices that the program knows nothing
// of. Raises a StartError with kExitUsage.
void checkGenericPlugins(const char* value);

// Checks a value of DISPLAY as the X library will read it: "host:display.screen", where the
// host may be empty and ".screen" may be left out, and display and screen are whole numbers
// that fit an int. A value that is null or empty is left to the toolkit, which says that no
// display is set. Raises a StartError with kExitCannotStart that says what is wrong.
void checkDisplayName(const char* value);

// Checks a value of QT_SCALE_FACTOR: a finite number from 1 to 16. A value that is null or
// empty leaves the scale to the toolkit. Raises a StartError with kExitUsage otherwise.
void checkScaleFactor(const char* value);

// Checks the variables above, except DISPLAY, as this process has them.
void checkEnvironment();

// Checks DISPLAY if the platforms that will be tried include X11, and WAYLAND_SOCKET if Wayland
// is tried before X11 or without it (QT_QPA_PLATFORM, after the program's own choice).
void checkDisplay();

// Checks a value of WAYLAND_SOCKET, the number of an open file that is the connection to the
// compositor, which the Wayland library takes before it looks at WAYLAND_DISPLAY: where that
// file is open but is not a socket, the library writes to it and reads from it as if it were
// the compositor, and the toolkit, which then finds no compositor's objects, may crash. A value
// that is null or empty, that is not a number or that is no open file is left to the library,
// which refuses it. Raises a StartError with kExitCannotStart otherwise, whose line is
// `failure`.
void checkWaylandSocket(const char* value, const std::string& failure);

// Where XDG_RUNTIME_DIR is not set, gives it the folder that the toolkit would fall back on,
// made as the toolkit makes it (the temporary folder's "runtime-" and the user's name, the
// user's own, with no access for anyone else), so that neither the toolkit nor the Wayland
// library warns of it. Where that folder cannot be had safely, the variable stays unset and
// the toolkit says so.
void provideRuntimeDirectory();

}  // namespace forms::qt
