#pragma once

// What a realisation of the forms services provides: everything that differs between putting a
// window on Qt, on Win32, in a web page, in memory (the null realisation) or anywhere else. The
// core does the rest once for all of them: it reads the command line (forms/command_line.h),
// builds the controls from the window description in tab order and looks them up by name
// (forms/realised_controls.h), draws into the picture boxes' backing images
// (forms/picture_box.h), runs the handlers at the error boundary (forms/form.h), and carries
// out the run from the command line to the exit code (forms/runtime.h).
//
// A realisation is a folder of its own, forms/<name>/, chosen with FINE_COLOR_FORMS=<name>.
// Its CMakeLists.txt makes one call, fine_color_realisation (cmake/realisation.cmake), which
// names its library and its folders of tests, benchmarks, packaging and assets; its
// window_driver.cpp lets the window suite (tests/window/driver.h) drive its windows. It defines
// every function declared here and implements every class declared here; nothing else of it is
// seen by the core, detect/ or app/. forms/README.md gives the steps to add one; forms/null/ is
// the smallest complete one, the one to copy.
//
// The rules that every realisation keeps, and where they are tested. The window suite
// (tests/window/window_test.cpp) runs on every realisation; a rule that only one realisation
// can break is tested in that realisation's own tests.
//
//  1. Placement. The window opens in the normal state with its client area, not its frame, at
//     the place that the description gives (scaled by rule 2), and every control at its
//     rectangle in the client area. A picture box draws its frame kFrameWidth pixels wide
//     inside its rectangle; its inner area, where its backing image shows, is the rest.
//     Suite: OpensAtItsPlaceWithItsTitle, ControlSitsAtItsRectangle.
//  2. Scaling. At a display scale other than 1 the window scales as a whole by the rule of
//     forms/scaling.h: by the display's factor, or by the largest smaller factor at which the
//     whole window, frame included, fits the work area, and never beyond the range that
//     forms/scaling.h allows. Fonts are those of the factor applied. A picture box keeps its
//     pixel scale (ScaleWidth and ScaleHeight count the picture's pixels), and every device
//     pixel of its inner area shows exactly one pixel of its backing image, by nearest
//     neighbour, with nothing of the picture outside the inner area. Suite:
//     PictureBoxReportsItsScale; the scale tables of each realisation's own tests.
//  3. Keys and focus. When the window opens, the first control in tab order has the focus, and
//     the focused control shows that it has it. Tab and Shift+Tab move the focus along the tab
//     order, round from the last to the first. Space on a focused command button presses it,
//     which raises its Click event, as a click with the mouse does; Return and Escape do
//     nothing, for no button is the default or the cancel one. A click on anything but a
//     command button raises nothing. Suite: AtStartPicture1ShowsThePictureAndPicture2IsBlank,
//     TabCyclesThroughTheControlsInTabOrder, SpaceOnTheFocusedButtonRunsTheDetection,
//     ClicksElsewhereRunNothing.
//  4. No screen, no start. Where there is no display or screen to show the window on,
//     startToolkit raises a StartError with one line that says so, and the run ends with
//     kExitCannotStart. A realisation never falls back to a surface that nobody sees, such as
//     an offscreen or in-memory one: the null realisation is one only because a build chooses
//     it. Tested by each realisation that can meet it (the Qt realisation's start-up tests).
//  5. The title. showCaption shows the text as the window's title, whole, or returns a failure
//     status. Suite: ClickShowsTheResultExactly.
//  6. The pixels. showChanged brings exactly the area that a handler changed to the screen, at
//     once, and the boxes show their backing images exactly. Suite:
//     ClickShowsTheResultExactly, SecondClickPaintsTheSamePixels.
//  7. The error report. reportError writes errorLine on standard error (writeErrorLine) where
//     one is attached, shows the platform's own report besides (a modal message box, a dialog
//     of the page), and returns once the user has closed it; the program goes on. Suite:
//     FailedRunIsReportedAndTheProgramGoesOn.
//  8. The announcement. announceResult tells the platform's assistive technologies the result
//     of every finished run, through the platform's own interface, as a screen reader reads
//     it, also when the title is unchanged. Suite: EveryFinishedRunIsAnnouncedWithItsResult;
//     each realisation's own tests read it through the platform's interface.
//  9. Roles, names and descriptions. The window is exposed as a frame named by its title, a
//     picture box as an image and a command button as a push button, each with the name and
//     the description of the window description. Each realisation's own tests read them
//     through the platform's accessibility interface.

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/description.h"
#include "forms/types.h"

namespace forms {

class Form;
class PictureBoxCore;
class StartError;
struct CommandLine;
struct ErrorReport;

// What a realised window does for its window object, which calls it.
class FormRealisation {
 public:
  // Shows the text as the window's title; returns a failure status if it cannot.
  virtual Status showCaption(std::string_view text) = 0;
  // Shows the area of the box's backing image that a handler changed, in pixels of the box's
  // inner area. The core has already drawn it; the realisation only brings it to the screen,
  // and only that area.
  virtual void showChanged(PictureBoxCore& box, const PixelRect& area) = 0;
  // Tells the user of an error that left a handler: one line on standard error, and whatever
  // the platform shows besides. It may throw; the window object then says in one line that the
  // error could not be reported, and the program goes on.
  virtual void reportError(const ErrorReport& report) = 0;
  // Tells the platform's assistive technologies, such as a screen reader, that a run of a
  // handler has finished, with its result: the window's title as it is now. The core calls it
  // once for every run that finished without an error, after what the run drew is shown, and
  // also when the title did not change, so that a second run is heard as a first one is. It is
  // no side effect of showCaption, which is not called for a title that is already shown. It
  // may throw; the window object then says in one line that the result could not be announced.
  virtual void announceResult(std::string_view text) = 0;

 protected:
  ~FormRealisation() = default;
};

// The realisation's picture-box type: the window (or widget, or object) that shows one picture
// box. It owns the box's backing image, gives it to the box with PictureBoxCore::attach inside a
// frame kFrameWidth pixels wide, paints from it, and repaints only what showChanged names.
template <class BoxWindow>
concept PictureBoxView = requires(BoxWindow& window, const PixelRect& area) {
  { window.box() } -> std::same_as<PictureBoxCore&>;
  window.showChanged(area);
};

// The realisation's window: one top-level window with a control for every control of the
// description, built for a window object that outlives it. Its constructor builds the controls
// through RealisedControls::build, gives each picture box its backing image
// (PictureBoxCore::attach) inside a frame kFrameWidth pixels wide, and puts the window object
// in its care (Form::realise); its destructor takes it out again. The window is hidden until
// open().
class RealisedWindow : public FormRealisation {
 public:
  virtual ~RealisedWindow() = default;
  // Shows the window in the normal state, the first control in tab order focused.
  virtual void open() = 0;
};

// The toolkit for the life of one run of the program: made by startToolkit, gone before a
// failed start is reported.
class Toolkit {
 public:
  virtual ~Toolkit() = default;
  // Builds the window for the window object. Raises any exception if it cannot; the run
  // reports it as a failed start.
  virtual std::unique_ptr<RealisedWindow> buildWindow(Form& form,
                                                      const ProjectDescription& project) = 0;
  // Runs the event loop on this thread until the last window is gone, and gives its exit code.
  // Every event of the window goes to its window object (Form::raise); no exception leaves it.
  virtual int runEventLoop(RealisedWindow& window) = 0;
  // Whether the event loop goes on after runEventLoop has left: on a web page the event loop
  // is the browser's, which the program joins, and runEventLoop leaves the run's stack to it
  // without returning. The run then keeps the toolkit, the window object and its window for
  // the rest of the process rather than on its stack. False for an event loop of one's own.
  virtual bool outlivesTheRun() const { return false; }
};

// The platform steps of the run, in the order in which it takes them.

// The program's arguments, UTF-8, without the program's name, as the system gives them (which
// need not be argv).
std::vector<std::string> programArguments(int argc, char** argv);

// The realisation's paragraph for --help on the environment it reads; empty for none.
std::string environmentHelp();

// Writes what the command line has to say where the user sees it, and gives the exit code:
// answerCommandLine, or another channel where standard output and error lead nowhere.
int answerOnPlatform(const CommandLine& commandLine, const ProjectDescription& project);

// Checks what the program starts with (the environment, the display) and starts the toolkit.
// Raises StartError if the start cannot go on.
std::unique_ptr<Toolkit> startToolkit(const ProjectDescription& project, int argc, char** argv);

// Tells the user of a start that failed, once the toolkit is gone: startErrorLine on standard
// error, or where that leads nowhere, another channel the user sees. It must not throw.
void reportStartError(const ProjectDescription& project, const StartError& error) noexcept;

}  // namespace forms
