// The null realisation's own tests: its stepped event loop, and the run from the command line to
// the exit code, which every realisation shares, carried out over it.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/form1.h"
#include "forms/null/window.h"
#include "forms/runtime.h"

namespace {

using forms::null::FormWindow;
using forms::null::Key;

TEST(NullLoop, InputMadeDuringARunWaitsUntilItHasEnded) {
  Form1 form;
  FormWindow window(form, Form1::project().name);
  window.open();
  // Halfway through the scan, a click and a request to close come in.
  std::string titleThen;
  form.faults().probe(forms::Operation::Point, 12000, [&] {
    window.click("color");
    window.close();
    titleThen = window.title();
  });
  window.click("color");
  ASSERT_TRUE(window.step());
  EXPECT_EQ(titleThen, "Form1");
  EXPECT_EQ(window.title(), "Minx=67 Maxx=124 Miny=121 Maxy=178");
  EXPECT_TRUE(window.isOpen());
  EXPECT_EQ(form.heldReferences(), 0);

  // The second click runs, then the window closes, and the loop has nothing left.
  form.setProperty("minx", 5);
  ASSERT_TRUE(window.step());
  EXPECT_EQ(form.property("minx"), 67);
  ASSERT_TRUE(window.step());
  EXPECT_FALSE(window.isOpen());
  EXPECT_FALSE(window.step());
}

TEST(NullLoop, ShiftTabGoesBackwards) {
  Form1 form;
  FormWindow window(form, Form1::project().name);
  window.open();
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    window.key(Key::ShiftTab);
    window.runUntilIdle();
    seen.emplace_back(window.focused());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Picture2", "color", "Picture1"}));
  EXPECT_EQ(window.tabOrder(), (std::vector<std::string_view>{"Picture1", "color", "Picture2"}));
}

// Runs the program with the arguments, and keeps what it wrote.
struct Outcome {
  int exitCode;
  std::string output, error;
};
Outcome run(const forms::ProjectDescription& project, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  std::string name(project.name);
  argv.push_back(name.data());
  for (std::string& a : arguments)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int exitCode = forms::runProgram(project, static_cast<int>(argv.size()) - 1, argv.data());
  Outcome result{exitCode, ::testing::internal::GetCapturedStdout(), {}};
  result.error = ::testing::internal::GetCapturedStderr();
  return result;
}

TEST(Program, RunsFromTheCommandLineToTheExitCode) {
  // Nobody makes input for the program in memory: the loop ends at once, with 0.
  const Outcome plain = run(Form1::project(), {});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.output, "");
  EXPECT_EQ(plain.error, "");

  const Outcome version = run(Form1::project(), {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "fine-color 1.00\n");

  const Outcome wrong = run(Form1::project(), {"--frobnicate"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.error, "fine-color: unknown option '--frobnicate' (try 'fine-color --help')\n");
}

std::unique_ptr<forms::Form> cannotBeMade() {
  throw std::runtime_error("no memory for the window");
}

TEST(Program, AWindowThatCannotBeBuiltIsAFailedStart) {
  forms::ProjectDescription project = Form1::project();
  project.createStartupForm = &cannotBeMade;
  const Outcome failed = run(project, {});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_EQ(failed.error, "fine-color: the window cannot be built: no memory for the window\n");
}

}  // namespace
