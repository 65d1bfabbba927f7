#include "forms/streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace forms {

void openClosedStandardStreams() noexcept {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
      continue;
    // The lowest free number is taken, and every number below this one is open by now, so
    // the device lands on this one; should it not, it is moved there.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace forms
