#include "forms/qt/runtime.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/qt/form.h"
#include "forms/qt/platform_choice.h"
#include "forms/qt/text.h"

namespace forms {

namespace {

// The toolkit's standard options, which the application object takes for itself.
const char* const kToolkitOptionsWithValue[] = {"platform",
                                                "platformpluginpath",
                                                "platformtheme",
                                                "plugin",
                                                "qwindowgeometry",
                                                "qwindowicon",
                                                "qwindowtitle",
                                                "display",
                                                "geometry",
                                                "style",
                                                "stylesheet",
                                                "session",
                                                "name",
                                                "title",
                                                "visual"};
const char* const kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// An argument as it can be shown in one line: printable, and not too long.
QString shown(const QString& argument) {
  QString text = argument;
  for (QChar& c : text) {
    if (!c.isPrint() || c == QChar::ReplacementCharacter)
      c = QChar(u'?');
  }
  constexpr int kLongest = 60;
  if (text.size() > kLongest)
    text = text.left(kLongest) + QStringLiteral("…");
  return text;
}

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

CommandLine parseCommandLine(const ProjectDescription& project, const QStringList& arguments) {
  const QString name = qstring(project.name);
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(qstring(project.summary));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Shows this help and exits."));
  const QCommandLineOption version(QStringLiteral("version"),
                                   QStringLiteral("Shows the version and exits."));
  parser.addOption(help);
  parser.addOption(version);
  for (const char* option : kToolkitOptionsWithValue) {
    QCommandLineOption o(QString::fromLatin1(option), QString(), QStringLiteral("value"));
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(o);
  }
  for (const char* option : kToolkitFlags) {
    QCommandLineOption o(QString::fromLatin1(option));
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(o);
  }

  CommandLine result;
  auto fail = [&](const QString& why) {
    result.action = CommandLine::Action::Exit;
    result.exitCode = 2;
    result.error =
        (name + QStringLiteral(": ") + why + QStringLiteral(" (try '%1 --help')").arg(name))
            .toStdString();
    return result;
  };

  if (!parser.parse(QStringList(name) + arguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      return fail(QStringLiteral("unknown option '%1'").arg(shown(unknown.first())));
    }
    return fail(shown(parser.errorText()));
  }
  if (!parser.positionalArguments().isEmpty()) {
    return fail(QStringLiteral("takes no arguments, but was given '%1'")
                    .arg(shown(parser.positionalArguments().first())));
  }
  if (parser.isSet(help)) {
    result.action = CommandLine::Action::Exit;
    result.output = (QStringLiteral("Usage: %1 [--help] [--version]\n\n%2\n\n")
                         .arg(name, qstring(project.summary)) +
                     QStringLiteral("Options:\n"
                                    "  -h, --help  Shows this help and exits.\n"
                                    "  --version   Shows the version and exits.\n\n"
                                    "The toolkit's standard options, such as -platform, are "
                                    "accepted too.\n\n"
                                    "Where an X display is set (DISPLAY), also in a Wayland "
                                    "session with\nXWayland, the program runs on X11; where "
                                    "only Wayland is offered, it runs\non Wayland. "
                                    "QT_QPA_PLATFORM=wayland (or xcb) or -platform chooses "
                                    "otherwise.\n"))
                        .toStdString();
    return result;
  }
  if (parser.isSet(version)) {
    result.action = CommandLine::Action::Exit;
    result.output =
        (name + QLatin1Char(' ') + qstring(project.version) + QLatin1Char('\n')).toStdString();
    return result;
  }
  return result;
}

int RuntimeMain(const ProjectDescription& project, int argc, char** argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLine commandLine = parseCommandLine(project, arguments);
  if (!commandLine.output.empty())
    std::fputs(commandLine.output.c_str(), stdout);
  if (!commandLine.error.empty())
    std::fprintf(stderr, "%s\n", commandLine.error.c_str());
  if (commandLine.action == CommandLine::Action::Exit)
    return commandLine.exitCode;

  QApplication::setApplicationName(qstring(project.name));
  QApplication::setApplicationVersion(qstring(project.version));
  QApplication::setDesktopFileName(qstring(project.desktopFileName));
  choosePlatform();
  std::optional<DisplayConnectionGuard> guard(std::in_place, std::string(project.name));
  QApplication application(argc, argv);
  guard.reset();

  std::unique_ptr<Form> window;
  try {
    window = project.createStartupForm();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: the window cannot be built: %s\n", argv[0], e.what());
    return 1;
  }
  window->show();
  return QApplication::exec();
}

}  // namespace forms
