#include "forms/qt/form.h"
#include "forms/qt/text.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "forms/errors.h"

namespace forms {

namespace {

QRect pixelRect(const Rect& r) {
  return {pixels(r.left), pixels(r.top), pixels(r.width), pixels(r.height)};
}

QImage decodePicture(std::span<const std::uint8_t> file) {
  QImage picture = QImage::fromData(file.data(), static_cast<int>(file.size()), "BMP");
  if (picture.isNull())
    throw std::runtime_error("the picture of a control cannot be read");
  return picture.convertToFormat(QImage::Format_RGB32);
}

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

Form::Form(const WindowDescription& description) : name_(description.name) {
  setObjectName(qstring(description.name));
  setWindowTitle(qstring(description.caption));
  // The client area's own geometry, not the frame's: its top left lands at the given place.
  setGeometry(pixelRect(description.clientRect));
  if (description.icon != nullptr)
    setWindowIcon(makeIcon(description.icon()));
  setAccessibleDescription(qstring(description.accessibleDescription));

  std::vector<const ControlDescription*> byTab;
  for (const ControlDescription& c : description.controls)
    byTab.push_back(&c);
  std::stable_sort(byTab.begin(), byTab.end(),
                   [](auto* a, auto* b) { return a->tabIndex < b->tabIndex; });

  QWidget* previous = nullptr;
  for (const ControlDescription* c : byTab) {
    QWidget* widget = nullptr;
    const QRect rect = pixelRect(c->rect);
    switch (c->kind) {
      case ControlClass::PictureBox: {
        if (c->scaleMode != ScaleMode::Pixels) {
          throw std::invalid_argument("a picture box needs the pixel scale");
        }
        auto* box = new PictureBoxWidget(std::string(c->name), this);
        box->move(rect.topLeft());
        if (c->picture != nullptr) {
          box->resize(rect.size());
          box->setPicture(decodePicture(c->picture()), c->autoSize);
        } else {
          box->setInnerSize(rect.size() - QSize(2 * box->frameWidth(), 2 * box->frameWidth()),
                            box->palette().color(QPalette::Button));
        }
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
        button->setGeometry(rect);
        widget = button;
        break;
      }
    }
    widget->setAccessibleName(qstring(c->accessibleName));
    widget->setAccessibleDescription(qstring(c->accessibleDescription));
    controls_.emplace_back(std::string(c->name), widget);
    if (previous != nullptr) {
      QWidget::setTabOrder(previous, widget);
    } else {
      widget->setFocus();  // The lowest tab index has the focus when the window opens.
    }
    previous = widget;
  }
}

Form::~Form() = default;

Status Form::putCaption(std::string_view text) {
  setWindowTitle(qstring(text));
  return kOk;
}

int Form::heldReferences() const {
  int held = references_;
  for (const PictureBoxWidget* box : pictureBoxes_)
    held += box->heldReferences();
  return held;
}

QWidget& Form::control(std::string_view name) const {
  for (const auto& [controlName, widget] : controls_) {
    if (controlName == name)
      return *widget;
  }
  throw std::out_of_range("no control named " + std::string(name));
}

PictureBoxWidget& Form::pictureBox(std::string_view name) const {
  auto* box = qobject_cast<PictureBoxWidget*>(&control(name));
  if (box == nullptr)
    throw std::invalid_argument(std::string(name) + " is not a picture box");
  return *box;
}

QPushButton& Form::commandButton(std::string_view name) const {
  auto* button = qobject_cast<QPushButton*>(&control(name));
  if (button == nullptr)
    throw std::invalid_argument(std::string(name) + " is not a button");
  return *button;
}

void Form::runHandler(std::string_view handlerName, const std::function<void()>& handler) noexcept {
  const QString where = qstring(handlerName);
  try {
    handler();
  } catch (const Error& e) {
    report({static_cast<int>(e.number()), QString::fromStdString(e.description()), where});
  } catch (const std::bad_alloc&) {
    report({0, QStringLiteral("Out of memory"), where});
  } catch (const std::exception& e) {
    report({0, QString::fromUtf8(e.what()), where});
  } catch (...) {
    report({0, QStringLiteral("An unknown error"), where});
  }
  // Whatever the handler drew is shown, whether it finished or not.
  for (PictureBoxWidget* box : pictureBoxes_)
    box->flushDrawing();
}

void Form::report(ErrorReport report) noexcept {
  try {
    const QString line = QStringLiteral("Error %1 in %2: %3")
                             .arg(report.number)
                             .arg(report.handler, report.description);
    std::fprintf(stderr, "%s: %s\n", qPrintable(QApplication::applicationName()), qPrintable(line));
    std::fflush(stderr);

    // A modal box that does not block: the handler has returned, and the message loop goes on.
    auto* box =
        new QMessageBox(QMessageBox::Critical, QApplication::applicationName(),
                        QStringLiteral("Error %1").arg(report.number), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("errorReport"));
    box->setInformativeText(report.description);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();

    lastError_ = report;
    emit errorReported(report);
  } catch (...) {
    // Reporting failed too, most likely for want of memory; the program still goes on.
    std::fputs("an error could not be reported\n", stderr);
  }
}

}  // namespace forms
