#include "forms/posix/limits.h"

#include <sys/resource.h>

#include "forms/start.h"

namespace forms::posix {

namespace {

// The least that a start on X11 or Wayland needs, with room to spare, from the limits at which
// the window still opened and worked (README, "Resource limits").
constexpr ResourceLimit kLimits[] = {
    {RLIMIT_NOFILE, "open files (ulimit -n)", 16, "files", 1},
    {RLIMIT_STACK, "stack size (ulimit -s)", 256 * 1024, "KiB", 1024},
    {RLIMIT_AS, "address space (ulimit -v)", 256 * 1024 * 1024, "KiB", 1024},
};

}  // namespace

void checkLimit(const ResourceLimit& limit, std::uint64_t current) {
  if (current == RLIM_INFINITY || current >= limit.least)
    return;
  throw StartError(kExitCannotStart, std::string("the limit on ") + limit.name + " is " +
                                         std::to_string(current / limit.perUnit) + " " +
                                         limit.unitName + ", but the program needs at least " +
                                         std::to_string(limit.least / limit.perUnit) + " " +
                                         limit.unitName);
}

std::span<const ResourceLimit> resourceLimits() {
  return kLimits;
}

void checkResourceLimits() {
  for (const ResourceLimit& limit : resourceLimits()) {
    rlimit current{};
    if (getrlimit(limit.resource, &current) == 0)
      checkLimit(limit, current.rlim_cur);
  }
}

}  // namespace forms::posix
