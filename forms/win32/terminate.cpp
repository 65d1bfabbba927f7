// What happens when the C++ run-time library has to end the program (an exception that
// nothing catches, or one thrown where none may be): it ends at once, with a plain line on
// the standard error stream, if there is one.
//
// The library's own handler would name the exception's type, and for that it carries a
// demangler and a formatted-print engine of some 65 KiB, more than a fifth of the program
// file. A program with no console has nowhere to show that line, and this program lets no
// exception leave a handler or cross its window procedures, so nothing is lost. The handler
// is the library's default one: this definition of its name, linked with the program, takes
// the place of the library's.

#include <cstdio>
#include <cstdlib>

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler() {
  std::fputs("terminate called: the program stops\n", stderr);
  std::abort();
}

}  // namespace __gnu_cxx
