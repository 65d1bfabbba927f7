#pragma once

// The end of a run on Wayland. The toolkit (Qt 6.4) reads its Wayland connection on two
// threads of its own: one reads for the main queue, which the main thread prepares each read
// of and hands over; the other reads for the frame callbacks, on its own. When the toolkit
// stops the first thread before it has run again after such a hand-over, the thread ends
// without the read it was given, and the connection counts a reader that never reads. The
// next message from the compositor then leaves the second thread waiting for that reader for
// ever, and the toolkit's teardown waits for the second thread: the process never ends. It
// happens on a busy machine, where a woken thread can wait long for a processor.

namespace forms::qt {

// Makes a round trip to the compositor from the main thread when the application runs on
// Wayland, which returns only once every prepared read of the connection has been read:
// after it, no read is held by a thread of the toolkit. Called just before the application
// object goes, with no event processed between the two. Does nothing on another platform.
void finishWaylandReads() noexcept;

}  // namespace forms::qt
