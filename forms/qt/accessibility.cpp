/*
 * Gives the toolkit accessible objects for the form window, its picture boxes and its run notice,
 * and reports each new result as events. The toolkit asks the factory for an object when it needs
 * one, and the factory chooses by the type it is given. The notice is a plain QObject, so the
 * window's object adds it by hand to the child widgets that the toolkit counts. The accessible
 * objects keep no copy of text or visibility but read them from the notice, which therefore
 * changes its fields before it sends the matching event.
 */
#include "forms/qt/accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QWidget>
#include <QWindow>

#include "forms/qt/picture_box.h"
#include "forms/qt/window.h"

namespace forms::qt {

namespace {

// A picture box is an image, as a screen reader names the role, with its name and description.
class PictureBoxAccessible final : public QAccessibleWidget {
 public:
  explicit PictureBoxAccessible(PictureBoxWidget* box)
      : QAccessibleWidget(box, QAccessible::Graphic) {}
};

// Relies on the notice being parented directly to the window; null if there is none, and then only
// the child widgets are listed.
ResultNotice* noticeOf(QWidget* window) {
  return window->findChild<ResultNotice*>(QString(), Qt::FindDirectChildrenOnly);
}

// The window is a frame named by its title; its notification is its last child.
class WindowAccessible final : public QAccessibleWidget {
 public:
  explicit WindowAccessible(FormWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}

  int childCount() const override {
    return QAccessibleWidget::childCount() + (noticeOf(widget()) != nullptr ? 1 : 0);
  }
  QAccessibleInterface* child(int index) const override {
    ResultNotice* notice = noticeOf(widget());
    // The base count is the first index after the widgets: with three of them they take 0 to 2,
    // the notice 3, and childCount() gives 4. child(), childCount() and indexOfChild() must agree
    // on this.
    if (notice != nullptr && index == QAccessibleWidget::childCount())
      return QAccessible::queryAccessibleInterface(notice);
    return QAccessibleWidget::child(index);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    ResultNotice* notice = noticeOf(widget());
    if (child != nullptr && notice != nullptr && child->object() == notice)
      return QAccessibleWidget::childCount();
    return QAccessibleWidget::indexOfChild(child);
  }
};

class NoticeAccessible final : public QAccessibleObject {
 public:
  explicit NoticeAccessible(ResultNotice* notice) : QAccessibleObject(notice), notice_(notice) {}

  QWindow* window() const override { return notice_->window().windowHandle(); }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(&notice_->window());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    return t == QAccessible::Name ? notice_->text() : QString();
  }
  QAccessible::Role role() const override { return QAccessible::Notification; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !notice_->shown();
    state.readOnly = true;
    return state;
  }
  QRect rect() const override { return {}; }

 private:
  ResultNotice* notice_;
};

QAccessibleInterface* accessibleFor(const QString&, QObject* object) {
  if (auto* box = qobject_cast<PictureBoxWidget*>(object))
    return new PictureBoxAccessible(box);
  if (auto* window = qobject_cast<FormWindow*>(object))
    return new WindowAccessible(window);
  if (auto* notice = qobject_cast<ResultNotice*>(object))
    return new NoticeAccessible(notice);
  // Null leaves other objects, such as the button, to the toolkit's own accessible objects.
  return nullptr;
}

void tell(QObject* object, QAccessible::Event type) {
  QAccessibleEvent event(object, type);
  QAccessible::updateAccessibility(&event);
}

}  // namespace

ResultNotice::ResultNotice(QWidget& window) : QObject(&window), window_(window) {}

void ResultNotice::announce(const QString& text) {
  // The first result has nothing to hide; later ones send hide, name change and show, in that
  // order, even for equal text.
  if (shown_) {
    shown_ = false;
    tell(this, QAccessible::ObjectHide);
  }
  text_ = text;
  tell(this, QAccessible::NameChanged);
  shown_ = true;
  tell(this, QAccessible::ObjectShow);
}

void installAccessibility() {
  // A local static is initialised once, so further calls do not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(&accessibleFor);
    return true;
  }();
  (void)installed;
}

}  // namespace forms::qt
