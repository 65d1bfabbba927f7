#pragma once

// A window built from its window description, with the forms services of a window: the title,
// counted references, access to its controls by name, and the boundary at which the program's
// event handlers run. An error that leaves a handler stops there: it is reported to the user
// and on standard error, and the program goes on. No exception crosses the event loop.

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/qt/description.h"
#include "forms/qt/faults.h"
#include "forms/qt/picture_box.h"
#include "forms/types.h"

namespace forms {

enum class Event { Click };

// One entry of a window's event connections: the handler that an event of a control runs.
template <class FormClass>
struct EventConnection {
  std::string_view control;
  Event event;
  std::string_view handlerName;
  void (FormClass::*handler)();
};

struct ErrorReport {
  int number;
  QString description;
  QString handler;
};

class Form : public QWidget {
  Q_OBJECT

 public:
  explicit Form(const WindowDescription& description);
  ~Form() override;

  // The forms services of a window.
  std::string_view name() const { return name_; }
  void addRef() { ++references_; }
  void release() { --references_; }
  Status putCaption(std::string_view text);

  // The references held on the window and on all of its picture boxes.
  int heldReferences() const;

  PictureBoxWidget& pictureBox(std::string_view name) const;
  QPushButton& commandButton(std::string_view name) const;

  // The test seam that makes a chosen call on this window or its boxes fail.
  FaultInjector& faults() { return faults_; }

  // The last error that left a handler, if any.
  const std::optional<ErrorReport>& lastError() const { return lastError_; }

 signals:
  void errorReported(const forms::ErrorReport& report);

 protected:
  // Connects each event of the table to its handler on this window.
  template <class FormClass>
  void connectEvents(FormClass* self, std::span<const EventConnection<FormClass>> connections) {
    for (const EventConnection<FormClass>& c : connections) {
      QPushButton* button = &commandButton(c.control);
      QObject::connect(button, &QPushButton::clicked, this, [self, c] {
        self->runHandler(c.handlerName, [self, &c] { (self->*c.handler)(); });
      });
    }
  }

  // Runs a handler of the program: errors stop here, and what the handler drew is shown.
  void runHandler(std::string_view handlerName, const std::function<void()>& handler) noexcept;

 private:
  QWidget& control(std::string_view name) const;
  void report(ErrorReport report) noexcept;

  std::string name_;
  int references_ = 0;
  std::vector<std::pair<std::string, QWidget*>> controls_;  // Owned by Qt, as children.
  std::vector<PictureBoxWidget*> pictureBoxes_;
  std::optional<ErrorReport> lastError_;
  FaultInjector faults_;
};

}  // namespace forms
