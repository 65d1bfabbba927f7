#pragma once

// The standard streams, made safe before anything else runs. A program started with standard
// input, output or error closed would hand the first file it opens that number: the display's
// socket, say, into which every later message on standard error would then be written. Each
// realisation's program start calls this first.

namespace forms {

// Opens each of standard input, output and error that is closed on the system's null device,
// so that nothing the program opens later takes its place and whatever is written there is
// thrown away. Streams that are open are left as they are.
void openClosedStandardStreams() noexcept;

}  // namespace forms
