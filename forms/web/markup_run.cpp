// The run of the program that the site's build makes instead of the program's own: it creates
// the start-up window object and writes its window's markup and style rules, which the build
// puts in the page and its style sheet (forms/web/markup.h). It runs on node, at build time.
//
// Usage: fine-color-window-markup.js MARKUP-FILE STYLE-FILE

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "forms/form.h"
#include "forms/runtime.h"
#include "forms/web/markup.h"

namespace forms {

namespace {

void write(const char* path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out)
    throw std::runtime_error(std::string("cannot write ") + path);
}

}  // namespace

void RuntimeMain(const ProjectDescription& project, int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: fine-color-window-markup MARKUP-FILE STYLE-FILE\n", stderr);
    std::exit(2);
  }
  try {
    const std::unique_ptr<Form> form = project.createStartupForm();
    const web::WindowMarkup markup = web::windowMarkup(*form);
    write(argv[1], markup.html + "\n");
    write(argv[2], markup.styleSheet());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fine-color-window-markup: %s\n", e.what());
    std::exit(1);
  }
  std::exit(0);
}

}  // namespace forms
