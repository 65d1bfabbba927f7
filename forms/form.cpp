#include "forms/form.h"

#include <cstddef>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "forms/errors.h"
#include "forms/realisation.h"

namespace forms {

std::string errorLine(const ErrorReport& report) {
  return "Error " + std::to_string(report.number) + " in " + report.handler + ": " +
         report.description;
}

// The window makes its own boxes and holds them as a window class would hold its members.
Form::Form(const WindowDescription& description) : Form(description, BoxesHeldByWindow{}) {
  for (const ControlDescription& c : description.controls) {
    if (c.kind == ControlClass::PictureBox) {
      ownBoxes_.push_back(std::make_unique<PictureBoxCore>(c));
      holdPictureBox(*ownBoxes_.back());
    }
  }
}

Form::Form(const WindowDescription& description, BoxesHeldByWindow)
    : description_(&description), caption_(description.caption) {
  for (const ControlDescription& c : description.controls) {
    if (c.kind == ControlClass::PictureBox)
      pictureBoxes_.push_back(nullptr);
  }
}

void Form::holdPictureBox(PictureBoxCore& box) {
  std::size_t slot = 0;
  for (const ControlDescription& c : description_->controls) {
    if (c.kind != ControlClass::PictureBox)
      continue;
    if (&c == &box.description()) {
      if (pictureBoxes_[slot] != nullptr)
        throw std::invalid_argument(std::string(c.name) + " has a picture box already");
      pictureBoxes_[slot] = &box;
      return;
    }
    ++slot;
  }
  throw std::invalid_argument(std::string(box.name()) + " is not a picture box of this window");
}

Form::~Form() = default;

Status Form::putCaption(std::string_view text) {
  // A title that is already shown is not set again: on some platforms that costs more than a
  // whole run of a handler, and every run after the first one sets the same title.
  if (text == caption_)
    return kOk;
  const Status status = realisation_ != nullptr ? realisation_->showCaption(text) : kOk;
  if (!failed(status))
    caption_ = text;
  return status;
}

PictureBoxCore& Form::pictureBox(std::string_view name) const {
  for (PictureBoxCore* box : pictureBoxes_) {
    if (box != nullptr && box->name() == name)
      return *box;
  }
  throwNoPictureBox(name);
}

void throwNoPictureBox(std::string_view name) {
  throw std::out_of_range("no picture box named " + std::string(name));
}

void Form::requireControl(std::string_view control) const {
  controlNamed(*description_, control);
}

int Form::heldReferences() const {
  long held = references_;
  for (const PictureBoxCore* box : pictureBoxes_) {
    if (box != nullptr)
      held += box->heldReferences();
  }
  return static_cast<int>(held);
}

Integer& Form::field(std::string_view name) const {
  for (const Field& f : fields_) {
    if (f.name == name)
      return *f.value;
  }
  throw std::out_of_range("no property named " + std::string(name));
}

Integer Form::property(std::string_view name) const {
  return field(name);
}

void Form::setProperty(std::string_view name, Integer value) {
  field(name) = value;
}

bool Form::handles(std::string_view control, Event event) const {
  for (const Handler& h : handlers_) {
    if (h.control == control && h.event == event)
      return true;
  }
  return false;
}

void Form::raise(std::string_view control, Event event) noexcept {
  bool ran = false;
  bool anyError = false;
  bool failedRun = false;
  for (const Handler& h : handlers_) {
    if (h.control != control || h.event != event)
      continue;
    ran = true;
    try {
      // The handler hands its error back rather than let it leave through the call of
      // h.run (see runHandler in form.h); it is raised again here, in the boundary's catch.
      if (std::exception_ptr error = h.run())
        std::rethrow_exception(error);
    } catch (...) {
      anyError = true;
      failedRun = keepCurrentError(h.name);
    }
  }
  // Whatever the handler drew is shown, whether it finished or not, and before an error is
  // reported: a report may wait for the user while the window repaints.
  for (PictureBoxCore* box : pictureBoxes_) {
    if (box == nullptr)
      continue;
    const std::optional<PixelRect> area = box->takeChanged();
    if (area && realisation_ != nullptr)
      realisation_->showChanged(*box, *area);
  }
  // A run that finished is announced with its result, the window's title, whether the title
  // changed or not: a user who cannot see the window learns that the run is over. A run that
  // failed is told by its error report instead.
  if (ran && !anyError && realisation_ != nullptr) {
    try {
      realisation_->announceResult(caption_);
    } catch (...) {
      std::fputs("a result could not be announced\n", stderr);
    }
  }
  if (failedRun && realisation_ != nullptr) {
    try {
      realisation_->reportError(*lastError_);
    } catch (...) {
      // Reporting failed too, most likely for want of memory; the program still goes on.
      std::fputs("an error could not be reported\n", stderr);
    }
  }
}

void writeErrorLine(std::string_view programName, const ErrorReport& report) {
  const std::string line = errorLine(report);
  std::fwrite(programName.data(), 1, programName.size(), stderr);
  std::fputs((": " + line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

bool Form::keepCurrentError(std::string_view handler) noexcept {
  ++errorsReported_;
  try {
    ErrorReport report{0, {}, std::string(handler)};
    try {
      throw;
    } catch (const Error& e) {
      report.number = static_cast<int>(e.number());
      report.description = e.description();
    } catch (const std::bad_alloc&) {
      report.description = "Out of memory";
    } catch (const std::exception& e) {
      report.description = e.what();
    } catch (...) {
      report.description = "An unknown error";
    }
    lastError_ = std::move(report);
    return true;
  } catch (...) {
    // The report could not even be built, most likely for want of memory. The error is
    // counted, and the program goes on.
    return false;
  }
}

}  // namespace forms
