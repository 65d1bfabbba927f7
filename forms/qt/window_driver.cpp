// The window suite's driver of the Qt realisation: the real widgets on the platform that the
// test runs on (offscreen), driven with the toolkit's test events.

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <string>

#include "forms/qt/text.h"
#include "forms/qt/window.h"
#include "tests/window/driver.h"

namespace windowdriver {

namespace {

// The application object, made for the first window and gone when the tests are, before the
// toolkit's own statics.
class Application final : public ::testing::Environment {
 public:
  static QApplication& get() {
    if (application_ == nullptr) {
      application_ = std::make_unique<QApplication>(argc_, argv_);
      // GoogleTest owns what it is given.
      ::testing::AddGlobalTestEnvironment(new Application);
    }
    return *application_;
  }
  void TearDown() override { application_.reset(); }

 private:
  static inline int argc_ = 1;
  static inline char name_[] = "fine-color-window-suite";
  static inline char* argv_[] = {name_, nullptr};
  static inline std::unique_ptr<QApplication> application_;
};

forms::PixelRect pixelRect(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

class QtDriver final : public Driver {
 public:
  QtDriver(forms::Form& form, const forms::ProjectDescription&) : window_(form) {
    QObject::connect(&window_, &forms::qt::FormWindow::errorReported, [this] { ++reports_; });
    window_.show();
    if (!QTest::qWaitForWindowExposed(&window_))
      throw std::runtime_error("the window is never shown");
    window_.activateWindow();
    if (!QTest::qWaitForWindowActive(&window_))
      throw std::runtime_error("the window is never activated");
  }

  forms::PixelRect clientArea() override { return pixelRect(window_.geometry()); }
  forms::PixelRect controlRect(std::string_view control) override {
    return pixelRect(widget(control).geometry());
  }
  forms::PixelRect innerRect(std::string_view box) override {
    const forms::qt::PictureBoxWidget& widget = window_.pictureBox(box);
    return pixelRect(widget.contentsRect().translated(widget.pos()));
  }
  std::string title() override { return window_.windowTitle().toStdString(); }
  std::string focused() override {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName().toStdString() : std::string();
  }
  // At a device pixel ratio above 1, every pixel of the box must cover a uniform block of
  // device pixels: it is drawn sharp, without smoothing.
  testsupport::RgbImage shown(std::string_view name) override {
    forms::qt::PictureBoxWidget& box = window_.pictureBox(name);
    const QImage drawn =
        box.grab(box.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    const int ratio = qRound(drawn.devicePixelRatio());
    testsupport::RgbImage image(box.contentsRect().width(), box.contentsRect().height(), 0);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const QRgb c = drawn.pixel(x * ratio, y * ratio);
        for (int dy = 0; dy < ratio; ++dy) {
          for (int dx = 0; dx < ratio; ++dx) {
            if (drawn.pixel(x * ratio + dx, y * ratio + dy) != c) {
              throw std::runtime_error("the pixel (" + std::to_string(x) + ", " +
                                       std::to_string(y) + ") of " + std::string(name) +
                                       " is not drawn sharp");
            }
          }
        }
        image.set(x, y, c);
      }
    }
    return image;
  }
  std::uint32_t face() override {
    return window_.pictureBox("Picture2").palette().color(QPalette::Button).rgb() & 0xFFFFFFu;
  }

  void click(std::string_view control) override {
    if (control.empty()) {
      QTest::mouseClick(&window_, Qt::LeftButton, {}, QPoint(380, 300));
    } else {
      QTest::mouseClick(&widget(control), Qt::LeftButton);
    }
    closeReports();
  }
  void key(Key key) override {
    const Qt::Key keys[] = {Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape};
    QTest::keyClick(QApplication::focusWidget(), keys[static_cast<int>(key)]);
    closeReports();
  }
  int errorReports() override { return reports_; }
  std::vector<std::string> announcements() override { return window_.announcements(); }
  std::string lastErrorReport() override { return lastReport_; }

 private:
  QWidget& widget(std::string_view name) {
    auto* found = window_.findChild<QWidget*>(forms::qt::qstring(name));
    if (found == nullptr)
      forms::throwNoControl(name);
    return *found;
  }

  // Closes the report boxes that are open, as the user would, and keeps the text of the last.
  void closeReports() {
    QApplication::processEvents();
    while (auto* box = window_.findChild<QMessageBox*>(QStringLiteral("errorReport"))) {
      lastReport_ = (box->text() + "\n" + box->informativeText()).toStdString();
      box->close();
      QApplication::processEvents();
      // The box deletes itself once closed.
      if (!QTest::qWaitFor([&] { return window_.findChild<QMessageBox*>("errorReport") != box; }))
        throw std::runtime_error("the error report does not close");
    }
  }

  QApplication& application_ = Application::get();
  forms::qt::FormWindow window_;
  int reports_ = 0;
  std::string lastReport_;
};

}  // namespace

std::unique_ptr<Driver> openWindow(forms::Form& form, const forms::ProjectDescription& project) {
  return std::make_unique<QtDriver>(form, project);
}

}  // namespace windowdriver
