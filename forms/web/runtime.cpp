#include "forms/runtime.h"

#include <emscripten/emscripten.h>

#include <exception>
#include <memory>
#include <string>

#include "forms/faults.h"
#include "forms/form.h"
#include "forms/web/page.h"
#include "forms/web/window.h"

namespace forms {

namespace {

// The program's one window object and its page, for as long as the page is open. There is no
// message loop of the program's own: the page's event loop calls the entry points below.
struct Program {
  std::unique_ptr<Form> form;
  std::unique_ptr<web::PageWindow> window;
};

Program& program() {
  static Program instance;
  return instance;
}

}  // namespace

void RuntimeMain(const ProjectDescription& project, int /*argc*/, char** /*argv*/) {
  // A page has no command line: the arguments that the module is given are its own.
  Program& p = program();
  try {
    p.form = project.createStartupForm();
    p.window = std::make_unique<web::PageWindow>(*p.form, project.name);
  } catch (const std::exception& e) {
    const std::string line =
        std::string(project.name) + ": the window cannot be built: " + e.what();
    fine_color_page_start_failed(line.c_str());
    p.window.reset();
    p.form.reset();
  } catch (...) {
    fine_color_page_start_failed("the window cannot be built");
    p.window.reset();
    p.form.reset();
  }
  // The module stays alive with its window, and the page's event loop takes over; this never
  // returns.
  emscripten_exit_with_live_runtime();
}

}  // namespace forms

// The entry points that the page calls. No exception leaves them.
extern "C" {

// A click on the control that the page numbered `id`.
EMSCRIPTEN_KEEPALIVE void fine_color_click(int id) {
  forms::Program& p = forms::program();
  if (p.window != nullptr)
    p.window->click(id);
}

// The test seam: the nth call of an operation (numbered as forms::Operation) in the runs to
// come fails. False if there is no window or no such operation.
EMSCRIPTEN_KEEPALIVE int fine_color_fail_call(int operation, int nth) {
  forms::Program& p = forms::program();
  const int last = static_cast<int>(forms::Operation::Caption);
  if (p.form == nullptr || operation < 0 || operation > last || nth < 1)
    return 0;
  p.form->faults().arm(static_cast<forms::Operation>(operation), nth, forms::kFailed);
  return 1;
}
}
