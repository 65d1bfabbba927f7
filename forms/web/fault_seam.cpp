// The test seam's entry point, which only the tests' build of the program carries (see
// forms/web/CMakeLists.txt): a browser test makes a call of the coming runs fail through it.

#include <emscripten/emscripten.h>

#include "forms/faults.h"
#include "forms/web/window.h"

extern "C" {

// The nth call of an operation (numbered as forms::Operation) in the runs to come fails. False
// if there is no window or no such operation. No exception leaves it.
EMSCRIPTEN_KEEPALIVE int fine_color_fail_call(int operation, int nth) {
  forms::web::PageWindow* window = forms::web::PageWindow::current();
  const int last = static_cast<int>(forms::Operation::Caption);
  if (window == nullptr || operation < 0 || operation > last || nth < 1)
    return 0;
  window->form().faults().arm(static_cast<forms::Operation>(operation), nth, forms::kFailed);
  return 1;
}
}
