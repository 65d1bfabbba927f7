// The toolkit's floor for fine-color's window: a window of the same size at the same place,
// with the same frame and controls (two empty sunken frames and a "Fine color" button), and
// nothing behind them. A click of the button fills the lower box's inner area, from (1, 1) to
// (319, 235), with white, through a backing image and a repaint of that rectangle only, and
// sets the window's title to the one that fine-color's run shows: the least that a program can
// do to show the same change on the screen as fine-color's run. The title counts, for a new
// title makes the window manager draw its frame again while the box is being shown.

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

namespace {

// The title that fine-color shows after a run on its picture.
constexpr char kResultTitle[] = "Minx=67 Maxx=124 Miny=121 Maxy=178";

class Box : public QFrame {
 public:
  explicit Box(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  }

  void fill() {
    // The image is made on the first click, so that start-up does the same as before.
    if (image_.isNull()) {
      image_ = QImage(contentsRect().size(), QImage::Format_RGB32);
      image_.fill(palette().color(QPalette::Button));
    }
    const QRect changed(1, 1, 319, 235);
    QPainter(&image_).fillRect(changed, Qt::white);
    update(changed.translated(contentsRect().topLeft()));
    // As in fine-color, the title is set after the drawing, and the toolkit sends it to the
    // window system only when it changes, on the first click.
    window()->setWindowTitle(QString::fromLatin1(kResultTitle));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (image_.isNull()) {
      QFrame::paintEvent(event);
      return;
    }
    QPainter painter(this);
    const QRect inner = contentsRect();
    const QRect target = event->rect() & inner;
    painter.drawImage(target, image_, target.translated(-inner.topLeft()));
    if (event->rect() != target)
      drawFrame(&painter);
  }

 private:
  QImage image_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Form1");
  window.setGeometry(122, 46, 422, 504);
  auto* upper = new QFrame(&window);
  upper->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  upper->setGeometry(8, 8, 324, 244);
  auto* lower = new Box(&window);
  lower->setGeometry(8, 256, 324, 241);
  auto* button = new QPushButton("Fine color", &window);
  button->setGeometry(336, 8, 81, 41);
  QObject::connect(button, &QPushButton::clicked, lower, &Box::fill);
  window.show();
  return QApplication::exec();
}
