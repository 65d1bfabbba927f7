#pragma once

// A window object on Qt: a top-level widget built from the window description, with a
// picture-box widget for each picture box and a push button for each command button. It raises
// the events of its controls on the window object and does what the object asks of it: it shows
// the title and what a handler drew, and it reports an error that left a handler, on standard
// error and in a message box. It can grow no larger than the largest screen.
//
// The window is placed by the scaling rule of forms/scaling.h: at the screen's device pixel
// ratio where the whole window, frame included, fits the work area, and otherwise at the
// largest factor at which it fits and its client area is a whole number of the toolkit's
// logical pixels, so that the toolkit gives it the rule's size to the device pixel; moved
// inside the work area. At the screen's own ratio its geometry in the toolkit's logical pixels
// is exactly that of the description; at a fitted factor its fonts are the application's at the
// DPI that the factor stands for. Once the window system has put its frame around it, the
// window is placed again with that frame, which on X11 it reads in device pixels.
//
// It tells a screen reader what it and its controls are, and every result that a run
// announces (forms/qt/accessibility.h).

#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form.h"
#include "forms/qt/picture_box.h"
#include "forms/qt/x11_window.h"
#include "forms/realisation.h"
#include "forms/realised_controls.h"

namespace forms::qt {

class ResultNotice;

class FormWindow : public QWidget, public RealisedWindow {
  Q_OBJECT

 public:
  // The window object must outlive the widget.
  explicit FormWindow(Form& form);
  ~FormWindow() override;

  Form& form() const { return form_; }
  // The factor of the layout, in device pixels per pixel of the description.
  Scale scale() const { return scale_; }
  void open() override { show(); }
  PictureBoxWidget& pictureBox(std::string_view name) const;
  QPushButton& commandButton(std::string_view name) const;

  // The results announced, oldest first. Each is told to assistive technologies as well, by
  // the window's notification (forms/qt/accessibility.h).
  const std::vector<std::string>& announcements() const { return announcements_; }

 signals:
  // An error left a handler and was reported.
  void errorReported();

 private:
  Status showCaption(std::string_view text) override;
  void showChanged(PictureBoxCore& box, const PixelRect& area) override;
  void reportError(const ErrorReport& report) override;
  void announceResult(std::string_view text) override;
  // A window system without a window manager applies any size that a client asks for; such a
  // size beyond the cap is shrunk back at once.
  void resizeEvent(QResizeEvent* event) override;

  void showEvent(QShowEvent* event) override;

  // Places the window and its controls by the scaling rule, on the screen that the client
  // area's place lies on, with the frame that the window system draws now.
  void place();
  // Caps the window's size at the largest screen's, but never below its own size at start, so
  // that no resize from outside can make its backing store grow without bound.
  void capToScreens();

  Form& form_;
  std::vector<std::string> announcements_;
  ResultNotice* notice_ = nullptr;  // Owned by Qt, as a child.
  Scale scale_;
  bool placedWithFrame_ = false;
  X11Window x11_{*this};
  RealisedControls<QWidget*, PictureBoxWidget> controls_;  // Owned by Qt, as children.
};

}  // namespace forms::qt
