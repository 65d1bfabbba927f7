#pragma once

// The resource limits that the process starts with, checked before the toolkit starts: below
// what the program needs, the toolkit and the libraries under it crash, hang or blame the
// display, so the program says which limit is too low instead.

#include <cstdint>
#include <span>
#include <string>

namespace forms::posix {

// A limit and the least the program needs of it, measured on the desktops it supports and
// stated in the README.
struct ResourceLimit {
  int resource;           // RLIMIT_NOFILE, RLIMIT_STACK or RLIMIT_AS.
  const char* name;       // As the user sets it: "open files (ulimit -n)".
  std::uint64_t least;    // In the limit's own unit: files or bytes.
  const char* unitName;   // "files", "KiB".
  std::uint64_t perUnit;  // The limit's unit in the unit said: 1, or 1024 bytes a KiB.
};

// Checks that a soft limit `current` (RLIM_INFINITY for none) is at least the least that the
// program needs. Raises a StartError with kExitCannotStart that names the limit otherwise.
void checkLimit(const ResourceLimit& limit, std::uint64_t current);

// The limits that the start checks, with the least that it needs of each: open files, the
// stack and the address space, in that order.
std::span<const ResourceLimit> resourceLimits();

// Checks the limits of resourceLimits() as this process has them.
void checkResourceLimits();

}  // namespace forms::posix
