#pragma once

// What the window tells assistive technologies, such as a screen reader, through the toolkit's
// accessibility: the window is a frame named by its title, each picture box an image with the
// name and the description of the window description, and the button a push button, as the
// toolkit makes it. Every finished run is told by a notification that the window holds and
// shows anew with the result, so that a screen reader speaks it, also when the result is the
// same as before.

#include <QObject>
#include <QString>

class QWidget;

namespace forms::qt {

// The window's notification of a finished run. It is no widget and shows nothing on the screen:
// its accessible object, a child of the window's with the role of a notification, is named by
// the last result, and hidden until the first.
class ResultNotice final : public QObject {
  Q_OBJECT

 public:
  explicit ResultNotice(QWidget& window);

  QWidget& window() const { return window_; }
  const QString& text() const { return text_; }
  bool shown() const { return shown_; }

  // Hides the notification if it is shown, gives it the text and shows it again: a screen
  // reader speaks a notification each time it is shown.
  void announce(const QString& text);

 private:
  QWidget& window_;
  QString text_;
  bool shown_ = false;
};

// Installs, once for the process, the factory that gives the window, its picture boxes and its
// notification their accessible objects.
void installAccessibility();

}  // namespace forms::qt
