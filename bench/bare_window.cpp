// The toolkit's floor for fine-color's window: a window of the same size at the same place,
// with the same frame and controls (two empty sunken frames and a "Fine color" button), and
// nothing behind them.

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Form1");
  window.setGeometry(122, 46, 422, 504);
  for (const QRect& r : {QRect(8, 8, 324, 244), QRect(8, 256, 324, 241)}) {
    auto* frame = new QFrame(&window);
    frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    frame->setGeometry(r);
  }
  auto* button = new QPushButton("Fine color", &window);
  button->setGeometry(336, 8, 81, 41);
  window.show();
  return QApplication::exec();
}
