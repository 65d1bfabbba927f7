#include "forms/runtime.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "forms/command_line.h"
#include "forms/form.h"
#include "forms/qt/environment.h"
#include "forms/qt/limits.h"
#include "forms/qt/messages.h"
#include "forms/qt/platform_choice.h"
#include "forms/qt/text.h"
#include "forms/qt/window.h"
#include "forms/start.h"
#include "forms/streams.h"
#include "forms/watchdog.h"

namespace forms {

using qt::FormWindow;

namespace {

// What --help says of the environment that the toolkit reads.
constexpr std::string_view kEnvironmentHelp =
    "Environment:\n"
    "  QT_QPA_PLATFORM  The toolkit's platform plugin, such as xcb or wayland, or a\n"
    "                   list of them separated by ';' to try in turn.\n"
    "  QT_SCALE_FACTOR  Scales the whole window by this factor, a finite number\n"
    "                   from 1 to 16.\n"
    "  DISPLAY          The X display to show the window on.\n";

// The fewest bits per pixel with which the picture boxes show their colours.
constexpr int kFewestBitsPerPixel = 15;

// Checks that there is a screen, and that no screen scales the window beyond what can be
// painted: the window may be moved to any of them.
void checkScreens() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.isEmpty()) {
    throw StartError(kExitCannotStart, "cannot open a display (the platform plugin '" +
                                           QGuiApplication::platformName().toStdString() +
                                           "' finds no screen)");
  }
  for (const QScreen* screen : screens) {
    const double scale = screen->devicePixelRatio();
    if (!(scale >= qt::kSmallestScale && scale <= qt::kLargestScale)) {
      throw StartError(kExitCannotStart, "the screen is scaled by " +
                                             QString::number(scale).toStdString() +
                                             ", but the scale must be from 1 to 16");
    }
  }
}

// Checks that the screen that the window opens on shows its colours.
void checkWindowScreen(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen != nullptr && screen->depth() < kFewestBitsPerPixel)
    throw StartError(kExitCannotStart, "needs a display of 15 or more bits per pixel");
}

// Makes the application, the window object and the window, and runs the message loop until
// the window is gone. Returns the loop's exit code; raises StartError if the start fails.
int runApplication(const ProjectDescription& project, char* programPath) {
  QApplication::setApplicationName(qstring(project.name));
  QApplication::setApplicationVersion(qstring(project.version));
  QApplication::setDesktopFileName(qstring(project.desktopFileName));
  // The toolkit is given the program's path only: none of the user's arguments reach it.
  static int toolkitArgc = 1;
  static char* toolkitArgv[] = {programPath, nullptr};
  StartWatchdog watchdog(project.name, "connecting to the display");
  QApplication application(toolkitArgc, toolkitArgv);
  watchdog.reached("checking the screens");
  checkScreens();

  std::unique_ptr<Form> form;
  std::unique_ptr<FormWindow> window;
  watchdog.reached("building the window");
  try {
    form = project.createStartupForm();
    window = std::make_unique<FormWindow>(*form);
  } catch (const std::exception& e) {
    throw StartError(kExitCannotStart, std::string("the window cannot be built: ") + e.what());
  }
  checkWindowScreen(*window);
  watchdog.reached("showing the window");
  window->show();
  // The start is over once the message loop runs.
  QTimer::singleShot(0, &application, [&watchdog] { watchdog.done(); });
  qt::releaseMessages();
  const int exitCode = QApplication::exec();
  // The window goes before its window object, and both before the application.
  window.reset();
  form.reset();
  return exitCode;
}

}  // namespace

void RuntimeMain(const ProjectDescription& project, int argc, char** argv) {
  openClosedStandardStreams();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string environmentHelp = std::string(kEnvironmentHelp) + "\n" + platformHelp();
  const CommandLine commandLine = parseCommandLine(project, arguments, environmentHelp);
  if (commandLine.action == CommandLine::Action::Exit)
    std::exit(answerCommandLine(commandLine, project.name));

  qt::installMessageHandler(project.name);
  int exitCode = 0;
  try {
    qt::checkResourceLimits();
    qt::checkEnvironment();
    // The user's own choice of platform is checked first; the program's choice is made next.
    choosePlatform();
    qt::checkDisplay();
    qt::provideRuntimeDirectory();
    exitCode = runApplication(project, argc > 0 ? argv[0] : nullptr);
  } catch (const StartError& e) {
    // The application is gone by now; what it held back during the start is not shown.
    qt::dropMessages();
    endStart(project.name, e);
  }
  std::exit(exitCode);
}

}  // namespace forms
