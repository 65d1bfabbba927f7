#include "forms/qt/window.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "forms/qt/accessibility.h"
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
  installAccessibility();
  notice_ = new ResultNotice(*this);
  const WindowDescription& description = form.windowDescription();
  setObjectName(qstring(description.name));
  setWindowTitle(qstring(form.caption()));
  if (description.icon != nullptr)
    setWindowIcon(makeIcon(description.icon()));
  setAccessibleDescription(qstring(description.accessibleDescription));

  ControlSteps steps{*this};
  controls_.build(form, steps);
  form.realise(this);

  place();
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

void FormWindow::place() {
  const WindowDescription& description = form_.windowDescription();
  const PixelRect client = toPixels(description.clientRect);
  QScreen* screen = QGuiApplication::screenAt(QPoint(client.left, client.top));
  if (screen == nullptr)
    screen = QGuiApplication::primaryScreen();
  if (screen == nullptr)
    return;
  const qreal ratio = screen->devicePixelRatio();
  auto device = [ratio](int logical) {
    return static_cast<int>(std::lround(static_cast<double>(logical) * ratio));
  };
  // The frame as the window system draws it, known once the window is shown; none before.
  const QMargins margins = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  // On X11 the window manager says how wide it is in device pixels.
  const std::optional<FrameExtents> frameInDevicePixels = x11_.frame();
  const FrameExtents frame =
      frameInDevicePixels.value_or(FrameExtents{device(margins.left()), device(margins.top()),
                                                device(margins.right()), device(margins.bottom())});
  const QRect available = screen->availableGeometry();
  const PixelRect work{device(available.x()), device(available.y()), device(available.width()),
                       device(available.height())};
  const Scale display = Scale::ofRatio(ratio);
  WindowPlacement placement = placeWindow(client, display, frame, work);
  if (placement.scale != display) {
    // At a fitted factor the client area's size must be whole logical pixels for the toolkit
    // to give it exactly: the factor is the largest up to the fitted one at which it is.
    const Scale expressible =
        expressibleFactor(client.width, client.height, placement.scale, display);
    if (expressible != placement.scale)
      placement = placeWindow(client, expressible, frame, work);
  }
  scale_ = placement.scale;
  // The fonts are those of the DPI that the factor stands for: at a fitted factor the toolkit's
  // own, which are those of its ratio, shrink with the window. At the ratio itself the window
  // keeps the application's font untouched.
  if (scale_ == display) {
    if (testAttribute(Qt::WA_SetFont))
      setFont(QFont());
  } else {
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
      font.setPointSizeF(font.pointSizeF() * scale_.value() / ratio);
    else
      font.setPixelSize(
          std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale_.value() / ratio))));
    setFont(font);
  }

  // The client area's own geometry, not the frame's: its top left lands at the place, in the
  // toolkit's logical pixels.
  auto logical = [ratio](std::int64_t pixels) {
    return static_cast<int>(std::lround(static_cast<double>(pixels) / ratio));
  };
  const PixelRect& at = placement.client;
  // With a frame known to the device pixel, a place that is no whole logical pixel goes to the
  // nearest one that keeps the whole window inside the work area, if there is one.
  auto place = [&](int from, int length, int before, int after, int workFrom, int workLength) {
    if (!frameInDevicePixels)
      return logical(from);
    const double exact = static_cast<double>(from) / ratio;
    for (const double candidate : {std::round(exact), std::ceil(exact), std::floor(exact)}) {
      const std::int64_t shown = std::llround(candidate * ratio);
      if (shown - before >= workFrom &&
          shown + length + after <= std::int64_t{workFrom} + workLength)
        return static_cast<int>(candidate);
    }
    return logical(from);
  };
  setGeometry(place(at.left, at.width, frame.left, frame.right, work.left, work.width),
              place(at.top, at.height, frame.top, frame.bottom, work.top, work.height),
              logical(at.width), logical(at.height));
  // Where the toolkit scales, its size hints would let a window manager cut the client area
  // to whole increments of its own.
  if (ratio != 1.0)
    x11_.want(QSize(at.width, at.height));
  for (const auto& c : controls_.inTabOrder()) {
    if (c.box != nullptr) {
      c.box->layOut(scale_, ratio);
    } else {
      const PixelRect r = scaled(toPixels(c.description->rect), scale_);
      c.handle->setGeometry(logical(r.left), logical(r.top), logical(r.width), logical(r.height));
    }
  }
}

void FormWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placedWithFrame_)
    return;
  if (windowHandle() != nullptr && !windowHandle()->frameMargins().isNull()) {
    // The window system gave the window its frame at once.
    placedWithFrame_ = true;
    place();
    return;
  }
  // The window system puts its frame around the window a moment after it is shown. Until it
  // has, or for at most a second, the window looks again every 50 ms, and is then placed once
  // more with the frame it has.
  auto* timer = new QTimer(this);
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, this, [this, timer, tries] {
    const bool framed = windowHandle() != nullptr && !windowHandle()->frameMargins().isNull();
    if (!framed && ++*tries < 20)
      return;
    timer->deleteLater();
    placedWithFrame_ = true;
    if (framed)
      place();
  });
  timer->start(50);
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize capped = size().boundedTo(maximumSize());
  if (capped != size())
    resize(capped);
}

void FormWindow::capToScreens() {
  QSize largest = size();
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

void FormWindow::announceResult(std::string_view text) {
  announcements_.emplace_back(text);
  notice_->announce(qstring(text));
}

}  // namespace forms::qt
