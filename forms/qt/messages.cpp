#include "forms/qt/messages.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/text.h"

namespace forms::qt {

FatalCountdown::FatalCountdown(const char* value) : remaining_(0) {
  if (value == nullptr || *value == '\0')
    return;
  // The toolkit reads the count as a C integer in any base, with white space around it.
  errno = 0;
  char* end = nullptr;
  const long count = std::strtol(value, &end, 0);
  while (end != nullptr && (*end == ' ' || (*end >= '\t' && *end <= '\r')))
    ++end;
  const bool number = end != value && end != nullptr && *end == '\0' && errno == 0 &&
                      count >= INT_MIN && count <= INT_MAX;
  remaining_ = number ? (count < 0 ? 0 : count) : 1;
}

bool FatalCountdown::next() {
  if (remaining_ == 0)
    return false;
  return --remaining_ == 0;
}

namespace {

// A message kept back while the program starts.
struct HeldMessage {
  QtMsgType type;
  std::optional<std::string> category;
  std::string file, function;
  int line;
  QString text;
};

// What a platform plugin says when it cannot connect to its display, and the variable that
// names that display. After some of them the toolkit ends the process at once, with _exit(),
// which runs nothing more of the program: those are fatal while the start holds messages.
struct DisplayFailure {
  std::string_view category;  // Empty for any.
  std::string_view start;
  const char* variable;
  bool endsTheProcess;
};
constexpr DisplayFailure kDisplayFailures[] = {
    {"qt.qpa.xcb", "could not connect to display", "DISPLAY", false},
    {"", "Failed to create wl_display", "WAYLAND_DISPLAY", false},
    {"", "The Wayland connection broke", "WAYLAND_DISPLAY", true},
    {"", "The Wayland connection experienced a fatal error", "WAYLAND_DISPLAY", true},
};

struct Messages {
  std::mutex mutex;
  std::string programName;
  QtMessageHandler toolkitHandler = nullptr;
  bool holding = true;
  std::vector<HeldMessage> held;
  std::vector<const char*> failedDisplays;  // The variables of the displays that failed.
  // WAYLAND_SOCKET as the program started: the Wayland library removes it once it has read it.
  std::string waylandSocket;
  FatalCountdown warnings{std::getenv("QT_FATAL_WARNINGS")};
  FatalCountdown criticals{std::getenv("QT_FATAL_CRITICALS")};
};

Messages& messages() {
  static Messages instance;
  return instance;
}

// Notes the display that the message says could not be opened, if it says so. True if the
// toolkit ends the process right after it.
bool noteDisplayFailure(Messages& m, const char* category, const std::string& text) {
  for (const DisplayFailure& failure : kDisplayFailures) {
    const bool fromThere =
        failure.category.empty() || (category != nullptr && failure.category == category);
    if (fromThere && text.starts_with(failure.start)) {
      if (std::find(m.failedDisplays.begin(), m.failedDisplays.end(), failure.variable) ==
          m.failedDisplays.end())
        m.failedDisplays.push_back(failure.variable);
      return failure.endsTheProcess;
    }
  }
  return false;
}

// "cannot open a display (DISPLAY is ':5'; WAYLAND_DISPLAY is not set)". Where no X display is
// set, that is said first even if only Wayland was tried: it is the first thing to set.
std::string displayLine(std::vector<const char*> variables, const std::string& waylandSocket) {
  const char* x = std::getenv("DISPLAY");
  if ((x == nullptr || *x == '\0') &&
      std::find_if(variables.begin(), variables.end(), [](const char* v) {
        return std::string_view(v) == "DISPLAY";
      }) == variables.end()) {
    variables.insert(variables.begin(), "DISPLAY");
  }
  // The Wayland library connects to the socket that WAYLAND_SOCKET hands it before it looks
  // at WAYLAND_DISPLAY.
  if (!waylandSocket.empty())
    std::replace_if(
        variables.begin(), variables.end(),
        [](const char* v) { return std::string_view(v) == "WAYLAND_DISPLAY"; }, "WAYLAND_SOCKET");
  std::string line = "cannot open a display (";
  for (std::size_t i = 0; i < variables.size(); ++i) {
    const char* value = std::string_view(variables[i]) == "WAYLAND_SOCKET"
                            ? waylandSocket.c_str()
                            : std::getenv(variables[i]);
    line.append(i > 0 ? "; " : "").append(variables[i]);
    line.append(value == nullptr || *value == '\0' ? " is not set"
                                                   : " is '" + printable(value) + "'");
  }
  return line + ")";
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  Messages& m = messages();
  std::unique_lock lock(m.mutex);
  // Every message is counted, held or not, in the order the toolkit counts them.
  bool fatal = type == QtFatalMsg || (type == QtWarningMsg && m.warnings.next()) ||
               (type == QtCriticalMsg && m.criticals.next());
  if (m.holding || fatal) {
    const std::string text = message.toStdString();
    if (m.holding && noteDisplayFailure(m, context.category, text))
      fatal = true;
    if (fatal) {
      // The toolkit would end the process when this handler returns, and print nothing of what
      // is held.
      const std::string line =
          m.failedDisplays.empty() ? oneLine(text) : displayLine(m.failedDisplays, m.waylandSocket);
      std::fprintf(stderr, "%s: %s\n", m.programName.c_str(), line.c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
    m.held.push_back(
        {type,
         context.category != nullptr ? std::optional<std::string>(context.category) : std::nullopt,
         context.file != nullptr ? context.file : "",
         context.function != nullptr ? context.function : "", context.line, message});
    return;
  }
  const QtMessageHandler toolkitHandler = m.toolkitHandler;
  lock.unlock();
  if (toolkitHandler != nullptr)
    toolkitHandler(type, context, message);
}

// At exit, the line for messages that are still held: the start ended inside the toolkit,
// which called exit() without a fatal message.
void sayHeldMessages() {
  Messages& m = messages();
  // Another thread may hold the lock as the process ends; then nothing is said, rather than
  // waiting for ever.
  const std::unique_lock lock(m.mutex, std::try_to_lock);
  if (!lock.owns_lock() || !m.holding)
    return;
  m.holding = false;
  std::string line;
  if (!m.failedDisplays.empty()) {
    line = displayLine(m.failedDisplays, m.waylandSocket);
  } else if (!m.held.empty()) {
    // The last warning says most of why; without one, the last message of any kind.
    const auto warning = std::find_if(m.held.rbegin(), m.held.rend(), [](const HeldMessage& h) {
      return h.type == QtWarningMsg || h.type == QtCriticalMsg;
    });
    line = oneLine((warning != m.held.rend() ? *warning : m.held.back()).text.toStdString());
  } else {
    line = "the toolkit ended the start without saying why";
  }
  std::fprintf(stderr, "%s: %s\n", m.programName.c_str(), line.c_str());
  std::fflush(stderr);
}

}  // namespace

void installMessageHandler(std::string_view programName) {
  Messages& m = messages();
  {
    const std::lock_guard lock(m.mutex);
    m.programName = programName;
    const char* socket = std::getenv("WAYLAND_SOCKET");
    m.waylandSocket = socket != nullptr ? socket : "";
  }
  std::atexit(sayHeldMessages);
  const QtMessageHandler previous = qInstallMessageHandler(&handle);
  const std::lock_guard lock(m.mutex);
  m.toolkitHandler = previous;
}

void dropMessages() {
  Messages& m = messages();
  const std::lock_guard lock(m.mutex);
  m.holding = false;
  m.held.clear();
  m.failedDisplays.clear();
}

std::string waylandDisplayFailure() {
  Messages& m = messages();
  const std::lock_guard lock(m.mutex);
  return displayLine({"WAYLAND_DISPLAY"}, m.waylandSocket);
}

void releaseMessages() {
  Messages& m = messages();
  std::vector<HeldMessage> held;
  QtMessageHandler toolkitHandler = nullptr;
  {
    const std::lock_guard lock(m.mutex);
    m.holding = false;
    held.swap(m.held);
    m.failedDisplays.clear();
    toolkitHandler = m.toolkitHandler;
  }
  if (toolkitHandler == nullptr)
    return;
  for (const HeldMessage& h : held) {
    const QMessageLogContext context(h.file.c_str(), h.line, h.function.c_str(),
                                     h.category ? h.category->c_str() : nullptr);
    toolkitHandler(h.type, context, h.text);
  }
}

}  // namespace forms::qt
