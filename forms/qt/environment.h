#pragma once

// The toolkit's environment variables that decide how the window is shown, checked before the
// application object is made, so that a value that makes no sense ends the start in one line
// instead of crashing, hanging or showing a broken window.

#include <span>
#include <string>
#include <vector>

namespace forms::qt {

// The range of the window's scale, whatever sets it: beyond it the backing images of the window
// grow past what can be painted, and below it the picture boxes no longer show their pictures
// whole.
inline constexpr double kSmallestScale = 1;
inline constexpr double kLargestScale = 16;

// The keys of the platform plugins that the toolkit can load, in lower case, sorted and without
// repeats. They are read from the plugins' metadata without loading the plugins, in the
// toolkit's plugin folder, in the folders of QT_PLUGIN_PATH and in QT_QPA_PLATFORM_PLUGIN_PATH.
std::vector<std::string> availablePlatforms();

// Checks a value of QT_QPA_PLATFORM: the platform plugins to try in turn, separated by ';',
// each a plugin's key followed by options after ':' if it has any. Every key must be one of
// `available`. A value that is null or empty leaves the choice to the toolkit. Raises a
// StartError with kExitUsage that names the first key which is not available.
void checkPlatformList(const char* value, std::span<const std::string> available);

// Checks a value of QT_SCALE_FACTOR: a finite number from 1 to 16. A value that is null or
// empty leaves the scale to the toolkit. Raises a StartError with kExitUsage otherwise.
void checkScaleFactor(const char* value);

// Checks both variables as this process has them.
void checkEnvironment();

}  // namespace forms::qt
