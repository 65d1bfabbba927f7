#include "forms/qt/window.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <functional>
#include <string>
#include <utility>

#include "forms/qt/text.h"

namespace forms::qt {

namespace {

QIcon makeIcon(std::span<const IconImage> images) {
  QIcon icon;
  // Every image goes into the icon, so the window system can pick its size.
  for (const IconImage& image : images) {
    const QImage view(reinterpret_cast<const uchar*>(image.argb), image.width, image.height,
                      QImage::Format_ARGB32);
    icon.addPixmap(QPixmap::fromImage(view));
  }
  return icon;
}

// How the window makes its controls, which the shared build calls in tab order.
class ControlSteps {
 public:
  FormWindow& window;

  std::pair<QWidget*, PictureBoxWidget*> pictureBox(const ControlDescription& c,
                                                    PictureBoxCore& core) {
    auto* box = new PictureBoxWidget(core, &window);
    describe(*box, c);
    return {box, box};
  }

  QWidget* commandButton(const ControlDescription& c, const std::function<void()>& click) {
    auto* button = new QPushButton(qstring(c.caption), &window);
    button->setObjectName(qstring(c.name));
    // Neither the default nor the cancel button: Return and Escape do not press it.
    button->setAutoDefault(false);
    button->setDefault(false);
    const PixelRect r = toPixels(c.rect);
    button->setGeometry(r.left, r.top, r.width, r.height);
    if (click)
      QObject::connect(button, &QPushButton::clicked, &window, click);
    describe(*button, c);
    return button;
  }

  void follow(QWidget* previous, QWidget* widget) {
    if (previous != nullptr)
      QWidget::setTabOrder(previous, widget);
  }

  void focusFirst(QWidget* widget) { widget->setFocus(); }

 private:
  static void describe(QWidget& widget, const ControlDescription& c) {
    widget.setAccessibleName(qstring(c.accessibleName));
    widget.setAccessibleDescription(qstring(c.accessibleDescription));
  }
};

}  // namespace

FormWindow::FormWindow(Form& form) : form_(form) {
  const WindowDescription& description = form.windowDescription();
  setObjectName(qstring(description.name));
  setWindowTitle(qstring(form.caption()));
  // The client area's own geometry, not the frame's: its top left lands at the given place.
  const PixelRect client = toPixels(description.clientRect);
  setGeometry(client.left, client.top, client.width, client.height);
  if (description.icon != nullptr)
    setWindowIcon(makeIcon(description.icon()));
  setAccessibleDescription(qstring(description.accessibleDescription));

  ControlSteps steps{*this};
  controls_.build(form, steps);
  form.realise(this);

  capToScreens();
  auto watch = [this](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, this, &FormWindow::capToScreens);
  };
  for (QScreen* screen : QGuiApplication::screens())
    watch(screen);
  QObject::connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
    watch(screen);
    capToScreens();
  });
  // A screen that goes is still listed while the signal is delivered, so the cap follows later.
  QObject::connect(
      qApp, &QGuiApplication::screenRemoved, this, [this] { capToScreens(); },
      Qt::QueuedConnection);
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize capped = size().boundedTo(maximumSize());
  if (capped != size())
    resize(capped);
}

void FormWindow::capToScreens() {
  const PixelRect client = toPixels(form_.windowDescription().clientRect);
  QSize largest(client.width, client.height);
  for (const QScreen* screen : QGuiApplication::screens())
    largest = largest.expandedTo(screen->size());
  setMaximumSize(largest);
}

FormWindow::~FormWindow() {
  form_.realise(nullptr);
}

PictureBoxWidget& FormWindow::pictureBox(std::string_view name) const {
  return controls_.pictureBox(name);
}

QPushButton& FormWindow::commandButton(std::string_view name) const {
  return *static_cast<QPushButton*>(controls_.commandButton(name));
}

Status FormWindow::showCaption(std::string_view text) {
  setWindowTitle(qstring(text));
  return kOk;
}

void FormWindow::showChanged(PictureBoxCore& box, const PixelRect& area) {
  controls_.showChanged(box, area);
}

void FormWindow::reportError(const ErrorReport& report) {
  writeErrorLine(QApplication::applicationName().toStdString(), report);

  // A modal box that does not block: the handler has returned, and the message loop goes on.
  auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(),
                              QStringLiteral("Error %1").arg(report.number), QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("errorReport"));
  box->setInformativeText(qstring(report.description));
  box->setWindowModality(Qt::ApplicationModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  emit errorReported();
}

}  // namespace forms::qt
