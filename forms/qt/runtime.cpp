#include "forms/runtime.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/command_line.h"
#include "forms/form.h"
#include "forms/qt/platform_choice.h"
#include "forms/qt/text.h"
#include "forms/qt/window.h"

namespace forms {

using qt::FormWindow;

namespace {

// What --help says of the environment that the toolkit reads.
constexpr std::string_view kEnvironmentHelp =
    "Environment:\n"
    "  QT_QPA_PLATFORM  The toolkit's platform plugin, such as xcb or wayland.\n"
    "  QT_SCALE_FACTOR  Scales the whole window by this factor.\n";

// While the application object connects to the display, the toolkit's messages are held
// back. If the connection fails, the toolkit would print several lines and abort; instead the
// program prints one clear line and exits. If it succeeds, the held messages are passed on.
class DisplayConnectionGuard {
 public:
  explicit DisplayConnectionGuard(std::string programName) {
    programName_ = std::move(programName);
    held_.clear();
    previous_ = qInstallMessageHandler(&DisplayConnectionGuard::handle);
  }
  ~DisplayConnectionGuard() {
    qInstallMessageHandler(previous_);
    for (const auto& [type, message] : held_)
      previous_(type, QMessageLogContext(), message);
  }
  DisplayConnectionGuard(const DisplayConnectionGuard&) = delete;
  DisplayConnectionGuard& operator=(const DisplayConnectionGuard&) = delete;

 private:
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
      held_.emplace_back(type, message);
      return;
    }
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: cannot open a display%s\n", programName_.c_str(),
                 display == nullptr || *display == '\0'
                     ? " (DISPLAY is not set)"
                     : (std::string(" (DISPLAY is ") + display + ")").c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }

  static inline std::string programName_;
  static inline std::vector<std::pair<QtMsgType, QString>> held_;
  static inline QtMessageHandler previous_ = nullptr;
};

}  // namespace

void RuntimeMain(const ProjectDescription& project, int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string environmentHelp = std::string(kEnvironmentHelp) + "\n" + platformHelp();
  const CommandLine commandLine = parseCommandLine(project, arguments, environmentHelp);
  if (commandLine.action == CommandLine::Action::Exit)
    std::exit(answerCommandLine(commandLine, project.name));

  int exitCode = 0;
  {
    QApplication::setApplicationName(qstring(project.name));
    QApplication::setApplicationVersion(qstring(project.version));
    QApplication::setDesktopFileName(qstring(project.desktopFileName));
    // The toolkit is given the program's name only: none of the user's arguments reach it.
    static int toolkitArgc = 1;
    static char* toolkitArgv[] = {argv[0], nullptr};
    choosePlatform();
    std::optional<DisplayConnectionGuard> guard(std::in_place, std::string(project.name));
    QApplication application(toolkitArgc, toolkitArgv);
    guard.reset();

    std::unique_ptr<Form> form;
    std::unique_ptr<FormWindow> window;
    try {
      form = project.createStartupForm();
      window = std::make_unique<FormWindow>(*form);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: the window cannot be built: %s\n", toolkitArgv[0], e.what());
      std::exit(1);
    }
    window->show();
    exitCode = QApplication::exec();
    // The window goes before its window object, and both before the application.
    window.reset();
    form.reset();
  }
  std::exit(exitCode);
}

}  // namespace forms
