// The platform steps of the run on Qt: the environment and the platform are checked and chosen
// before the application object exists, and the screens once it does.

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "forms/command_line.h"
#include "forms/form.h"
#include "forms/posix/limits.h"
#include "forms/qt/environment.h"
#include "forms/qt/messages.h"
#include "forms/qt/platform_choice.h"
#include "forms/qt/text.h"
#include "forms/qt/wayland_end.h"
#include "forms/qt/window.h"
#include "forms/realisation.h"
#include "forms/start.h"
#include "forms/watchdog.h"

namespace forms {

namespace qt {

namespace {

// What --help says of the environment that the toolkit reads.
constexpr std::string_view kEnvironmentHelp =
    "Environment:\n"
    "  QT_QPA_PLATFORM  The toolkit's platform plugin, such as xcb or wayland, or a\n"
    "                   list of them separated by ';' to try in turn.\n"
    "  QT_SCALE_FACTOR  Scales the whole window by this factor, a finite number\n"
    "                   from 1 to 16.\n"
    "  DISPLAY          The X display to show the window on.\n"
    "  WAYLAND_DISPLAY  The Wayland display to show the window on where DISPLAY is\n"
    "                   not set (with the package qt6-wayland).\n";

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
    if (!(scale >= kSmallestScale && scale <= kLargestScale)) {
      throw StartError(kExitCannotStart, "the screen is scaled by " +
                                             QString::number(scale).toStdString() +
                                             ", but the scale must be from 1 to 16");
    }
  }
}

// Checks that the screen that the window opens on shows its colours.
void checkWindowScreen(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen != nullptr)
    checkScreenDepth(screen->depth());
}

// The application object, made once the environment has been checked. The start watchdog
// watches it from before the application is made until the event loop runs.
class QtToolkit final : public Toolkit {
 public:
  QtToolkit(const ProjectDescription& project, char* programPath)
      : watchdog_(project.name, "connecting to the display") {
    QApplication::setApplicationName(qstring(project.name));
    QApplication::setApplicationVersion(qstring(project.version));
    QApplication::setDesktopFileName(qstring(project.desktopFileName));
    // The toolkit is given the program's path only: none of the user's arguments reach it.
    static int toolkitArgc = 1;
    static char* toolkitArgv[] = {nullptr, nullptr};
    toolkitArgv[0] = programPath;
    application_ = std::make_unique<QApplication>(toolkitArgc, toolkitArgv);
    watchdog_.reached("checking the screens");
    checkScreens();
  }

  // The window is gone by now; the application goes next, with no event processed between.
  ~QtToolkit() override { finishWaylandReads(); }

  std::unique_ptr<RealisedWindow> buildWindow(Form& form, const ProjectDescription&) override {
    watchdog_.reached("building the window");
    auto window = std::make_unique<FormWindow>(form);
    checkWindowScreen(*window);
    watchdog_.reached("showing the window");
    return window;
  }

  int runEventLoop(RealisedWindow&) override {
    // The start is over once the event loop runs.
    QTimer::singleShot(0, application_.get(), [this] { watchdog_.done(); });
    releaseMessages();
    return QApplication::exec();
  }

 private:
  StartWatchdog watchdog_;
  std::unique_ptr<QApplication> application_;
};

}  // namespace

}  // namespace qt

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string environmentHelp() {
  return std::string(qt::kEnvironmentHelp) + "\n" + qt::platformHelp();
}

int answerOnPlatform(const CommandLine& commandLine, const ProjectDescription& project) {
  return answerCommandLine(commandLine, project.name);
}

std::unique_ptr<Toolkit> startToolkit(const ProjectDescription& project, int argc, char** argv) {
  qt::installMessageHandler(project.name);
  posix::checkResourceLimits();
  qt::checkEnvironment();
  // The user's own choice of platform is checked first; the program's choice is made next.
  qt::choosePlatform();
  qt::checkDisplay();
  qt::provideRuntimeDirectory();
  return std::make_unique<qt::QtToolkit>(project, argc > 0 ? argv[0] : nullptr);
}

void reportStartError(const ProjectDescription& project, const StartError& error) noexcept {
  // What the application held back during the start is not shown.
  qt::dropMessages();
  writeStartError(project.name, error);
}

}  // namespace forms
