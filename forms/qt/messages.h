#pragma once

// The toolkit's messages. While the program starts, they are held back, so that a start that
// fails says its cause in one line; once the window is up, they are passed on to the toolkit's
// own handler. A message that the toolkit makes fatal, a fatal error or a warning under
// QT_FATAL_WARNINGS or QT_FATAL_CRITICALS, always ends the program with that message in one
// line and exit code 1, at start-up and later alike; when the start fails because no display
// could be opened, the line names the display instead.

#include <string>
#include <string_view>

namespace forms::qt {

// How the toolkit counts down to the message that it makes fatal, for one of QT_FATAL_WARNINGS
// and QT_FATAL_CRITICALS: a count n makes the n-th message of its kind fatal; an empty or
// missing value, 0 or a negative count none; any other value the first.
class FatalCountdown {
 public:
  explicit FatalCountdown(const char* value);
  // Counts one message of the kind; true if the toolkit ends the program on it.
  bool next();

 private:
  long remaining_;
};

// Installs the handler for the rest of the process and starts holding the messages back. The
// program's name comes first on the line of a fatal message. Should the process end while the
// messages are still held, as when the toolkit itself calls exit() during the start, one line
// is said for them then: the display that could not be opened, or the last of them.
void installMessageHandler(std::string_view programName);

// Forgets the held messages and stops holding: the start has failed, and its own line says
// why.
void dropMessages();

// Passes the held messages on, in order, and every later one straight away.
void releaseMessages();

// The line that says that the Wayland display could not be opened, as a start that the toolkit
// ends for that reason says it: "cannot open a display (WAYLAND_SOCKET is '9')", with DISPLAY
// first where it is not set.
std::string waylandDisplayFailure();

}  // namespace forms::qt
