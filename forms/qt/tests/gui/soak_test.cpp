// Many clicks on the real window: the memory stays put, nothing leaks, every title is right.
// FINE_COLOR_SOAK_CLICKS sets the number of clicks (10,000 unless set).

#include <unistd.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <memory>

#include "app/form1.h"
#include "forms/qt/window.h"

namespace {

long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace

class SoakTest : public QObject {
  Q_OBJECT

 private slots:
  void tenThousandClicks() {
    const int clicks = qEnvironmentVariableIsSet("FINE_COLOR_SOAK_CLICKS")
                           ? qEnvironmentVariableIntValue("FINE_COLOR_SOAK_CLICKS")
                           : 10000;
    auto form = std::make_unique<Form1>();
    auto window = std::make_unique<forms::qt::FormWindow>(*form);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QPushButton& button = window->commandButton("color");

    auto run = [&](int count) {
      for (int i = 0; i < count; ++i) {
        button.click();
        if (window->windowTitle() != QLatin1String("Minx=67 Maxx=124 Miny=121 Maxy=178")) {
          QFAIL(qPrintable("click " + QString::number(i) + ": " + window->windowTitle()));
        }
        if (i % 50 == 0)
          QCoreApplication::processEvents();
      }
      QCoreApplication::processEvents();
    };

    run(200);  // Warm-up: caches, the first repaints.
    const long before = residentBytes();
    const qsizetype topLevels = QApplication::topLevelWidgets().size();
    const qsizetype objects = window->findChildren<QObject*>().size();

    run(clicks);
    const long growth = residentBytes() - before;
    qInfo("%d clicks: resident memory grew by %ld bytes", clicks, growth);
#if !defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer freed memory sits in quarantine, so the resident size says
    // nothing; LeakSanitizer checks for leaks there instead.
    QVERIFY2(growth < 1024 * 1024, qPrintable(QString::number(growth)));
#endif
    QCOMPARE(QApplication::topLevelWidgets().size(), topLevels);
    QCOMPARE(window->findChildren<QObject*>().size(), objects);
    QVERIFY(!form->lastError().has_value());
    QCOMPARE(form->heldReferences(), 0);
  }
};

QTEST_MAIN(SoakTest)
#include "soak_test.moc"
