#include "forms/streams.h"

#include <io.h>

#include <cstdio>

namespace forms {

void openClosedStandardStreams() noexcept {
  // A windowed program started without standard handles has C streams that lead nowhere: the
  // runtime marks their descriptors with an invalid handle. Each is opened on the null device
  // instead, so that the numbers 0 to 2 are taken and writing there is harmless. The system's
  // own standard handles stay as they are: where a message is said is decided from them.
  struct Stream {
    FILE* file;
    const char* mode;
  };
  const Stream streams[] = {{stdin, "r"}, {stdout, "w"}, {stderr, "w"}};
  for (int fd = 0; fd < 3; ++fd) {
    if (_get_osfhandle(fd) >= 0)
      continue;
    std::freopen("NUL", streams[fd].mode, streams[fd].file);
  }
}

}  // namespace forms
