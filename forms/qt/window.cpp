#include "forms/qt/window.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>
#include <stdexcept>
#include <string>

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

  QWidget* previous = nullptr;
  for (const ControlDescription* c : inTabOrder(description)) {
    QWidget* widget = nullptr;
    switch (c->kind) {
      case ControlClass::PictureBox: {
        auto* box = new PictureBoxWidget(form.pictureBox(c->name), this);
        pictureBoxes_.push_back(box);
        widget = box;
        break;
      }
      case ControlClass::CommandButton: {
        auto* button = new QPushButton(qstring(c->caption), this);
        button->setObjectName(qstring(c->name));
        // Neither the default nor the cancel button: Return and Escape do not press it.
        button->setAutoDefault(false);
        button->setDefault(false);
        const PixelRect r = toPixels(c->rect);
        button->setGeometry(r.left, r.top, r.width, r.height);
        const std::string_view name = c->name;
        if (form.handles(name, Event::Click)) {
          QObject::connect(button, &QPushButton::clicked, this,
                           [this, name] { form_.raise(name, Event::Click); });
        }
        widget = button;
        break;
      }
    }
    widget->setAccessibleName(qstring(c->accessibleName));
    widget->setAccessibleDescription(qstring(c->accessibleDescription));
    controls_.emplace_back(c->name, widget);
    if (previous != nullptr) {
      QWidget::setTabOrder(previous, widget);
    } else {
      widget->setFocus();  // The lowest tab index has the focus when the window opens.
    }
    previous = widget;
  }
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

QWidget& FormWindow::control(std::string_view name) const {
  for (const auto& [controlName, widget] : controls_) {
    if (controlName == name)
      return *widget;
  }
  throw std::out_of_range("no control named " + std::string(name));
}

PictureBoxWidget& FormWindow::pictureBox(std::string_view name) const {
  auto* box = qobject_cast<PictureBoxWidget*>(&control(name));
  if (box == nullptr)
    throw std::invalid_argument(std::string(name) + " is not a picture box");
  return *box;
}

QPushButton& FormWindow::commandButton(std::string_view name) const {
  auto* button = qobject_cast<QPushButton*>(&control(name));
  if (button == nullptr)
    throw std::invalid_argument(std::string(name) + " is not a button");
  return *button;
}

Status FormWindow::showCaption(std::string_view text) {
  setWindowTitle(qstring(text));
  return kOk;
}

void FormWindow::showChanged(PictureBoxCore& box, const PixelRect& area) {
  for (PictureBoxWidget* widget : pictureBoxes_) {
    if (&widget->box() == &box)
      widget->showChanged(area);
  }
}

void FormWindow::reportError(const ErrorReport& report) noexcept {
  try {
    const std::string line = errorLine(report);
    std::fprintf(stderr, "%s: %s\n", qPrintable(QApplication::applicationName()), line.c_str());
    std::fflush(stderr);

    // A modal box that does not block: the handler has returned, and the message loop goes on.
    auto* box =
        new QMessageBox(QMessageBox::Critical, QApplication::applicationName(),
                        QStringLiteral("Error %1").arg(report.number), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("errorReport"));
    box->setInformativeText(qstring(report.description));
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    emit errorReported();
  } catch (...) {
    // Reporting failed too, most likely for want of memory; the program still goes on.
    std::fputs("an error could not be reported\n", stderr);
  }
}

}  // namespace forms::qt
