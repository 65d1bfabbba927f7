#pragma once

// The window object that every realisation shares: built from its window description, it holds
// the picture boxes, the title, the counted references, the form-level fields as properties and
// the event connections, and it is the boundary at which the program's event handlers run. An
// error that leaves a handler stops there: it is reported through the realisation, and the
// program goes on. No exception leaves this boundary, so none crosses an event loop or a
// window procedure.
//
// The realisation puts the window on the screen (forms/realisation.h). It gives each picture box
// its backing image, raises the events of the controls here, and does what this object asks of
// it through FormRealisation: show the title, show what a handler drew, report an error.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/description.h"
#include "forms/faults.h"
#include "forms/picture_box.h"
#include "forms/types.h"

namespace forms {

enum class Event { Click };

// A handler as the window runs it: it runs the handler and hands back the error that left it,
// or null; no exception leaves it. It is made by runHandler below.
template <class FormClass>
using HandlerRun = std::exception_ptr (*)(FormClass& self) noexcept;

// One entry of a window's event connections: the handler that an event of a control runs, as
// runHandler<&FormClass::Method>.
template <class FormClass>
struct EventConnection {
  std::string_view control;
  Event event;
  std::string_view handlerName;
  HandlerRun<FormClass> handler;
};

template <class Method>
struct HandlerClass;
template <class FormClass>
struct HandlerClass<void (FormClass::*)()> {
  using type = FormClass;
};

// Runs the handler Method on the window and hands back the error that left it, or null; the
// error boundary (Form::raise) raises it again inside its own catch. The handler is called
// directly here, and its error caught in this same function, because the window reaches this
// function through a pointer: in WebKit's WebAssembly interpreter (WebKitGTK 2.50), an
// exception that leaves a function called through a pointer (call_indirect) no longer matches
// the C++ catches above that call, and only a catch of every foreign exception, as in a
// noexcept function's call of std::terminate, stops it.
template <auto Method>
std::exception_ptr runHandler(typename HandlerClass<decltype(Method)>::type& self) noexcept {
  try {
    (self.*Method)();
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

// A form-level field, readable and writable as a property of the window.
template <class FormClass>
struct FieldDescription {
  std::string_view name;
  Integer FormClass::*field;
};

// An error that left a handler.
struct ErrorReport {
  int number;
  std::string description;  // UTF-8.
  std::string handler;
};

// The report in one line: "Error 3 in color_Click: Call failed: ...".
std::string errorLine(const ErrorReport& report);

// Writes the report on standard error as "name: Error 3 in color_Click: ...", one line.
void writeErrorLine(std::string_view programName, const ErrorReport& report);

// Raises the error of a lookup by a picture box's name that the window does not have.
[[noreturn]] void throwNoPictureBox(std::string_view name);

class FormRealisation;

class Form {
 public:
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const WindowDescription& windowDescription() const { return *description_; }

  // The forms services of a window.
  std::string_view name() const { return description_->name; }
  void addRef() { ++references_; }
  void release() { --references_; }
  // Shows the text as the title, unless it is the title already.
  Status putCaption(std::string_view text);

  // The title as it was last set, UTF-8.
  const std::string& caption() const { return caption_; }

  // The picture box of that name; any other name raises std::out_of_range, as does the name of
  // a box that the window's class has not given it yet (see holdPictureBox).
  PictureBoxCore& pictureBox(std::string_view name) const;
  // The references held on the window and on all of its picture boxes.
  int heldReferences() const;

  // The form-level fields by name. An unknown name raises std::out_of_range.
  Integer property(std::string_view name) const;
  void setProperty(std::string_view name, Integer value);

  // The test seam that makes a chosen call on this window or its boxes fail.
  FaultInjector& faults() { return faults_; }

  // The last error that left a handler, if any, and how many have.
  const std::optional<ErrorReport>& lastError() const { return lastError_; }
  int errorsReported() const { return errorsReported_; }

  // Puts the window object in the care of a realisation, or out of it with nullptr.
  void realise(FormRealisation* realisation) { realisation_ = realisation; }

  // Whether an event of a control has a handler.
  bool handles(std::string_view control, Event event) const;
  // Raises an event of a control: its handler, if it has one, runs at the error boundary, and
  // afterwards the realisation shows whatever the handler drew, whether it finished or not.
  void raise(std::string_view control, Event event) noexcept;

 protected:
  // Makes a picture box for each picture box control of the description.
  explicit Form(const WindowDescription& description);

  // For a window class that holds its picture boxes itself, as members: the window is made
  // without boxes, and the class gives it each box of the description with holdPictureBox
  // before the window is used. A handler that works on the window then finds the boxes' fields
  // at fixed places inside the window object, which the compiler knows it may read at any
  // time; so a loop of pixel calls reads them once, before it starts, even where a check in
  // the loop could end it early.
  struct BoxesHeldByWindow {};
  Form(const WindowDescription& description, BoxesHeldByWindow);

  // Makes the box the window's box for its control, which must be a picture box control of
  // this window's description that has no box yet; otherwise std::invalid_argument is raised.
  // The box must outlive the window's use of it.
  void holdPictureBox(PictureBoxCore& box);

  // Connects each event of the table to its handler on this window.
  template <class FormClass>
  void connectEvents(FormClass& self, std::span<const EventConnection<FormClass>> connections) {
    for (const EventConnection<FormClass>& c : connections) {
      requireControl(c.control);
      handlers_.push_back(
          {c.control, c.event, c.handlerName, [&self, h = c.handler] { return h(self); }});
    }
  }

  // Makes each field of the table a property of the window.
  template <class FormClass>
  void exposeFields(FormClass& self, std::span<const FieldDescription<FormClass>> fields) {
    for (const FieldDescription<FormClass>& f : fields)
      fields_.push_back({f.name, &(self.*f.field)});
  }

 private:
  struct Handler {
    std::string_view control;
    Event event;
    std::string_view name;
    std::function<std::exception_ptr()> run;  // Hands back the error that left the handler.
  };
  struct Field {
    std::string_view name;
    Integer* value;
  };

  // Checks that the window has a control of that name.
  void requireControl(std::string_view control) const;
  Integer& field(std::string_view name) const;
  // Counts and keeps the error that is being handled, for a report; called only from a catch
  // block. False if no report could be made.
  bool keepCurrentError(std::string_view handler) noexcept;

  const WindowDescription* description_;
  long references_ = 0;
  std::string caption_;
  // The boxes in the order of the description's controls, and those of them that the window
  // made itself. A box that the window's class has not given yet is null.
  std::vector<PictureBoxCore*> pictureBoxes_;
  std::vector<std::unique_ptr<PictureBoxCore>> ownBoxes_;
  std::vector<Handler> handlers_;
  std::vector<Field> fields_;
  FormRealisation* realisation_ = nullptr;
  std::optional<ErrorReport> lastError_;
  int errorsReported_ = 0;
  FaultInjector faults_;
};

}  // namespace forms
