// Start-up time and memory of fine-color against a bare Qt window with the same frame and
// controls, both under Xvfb with a window manager.
//
// Usage: fine-color-startup-bench FINE-COLOR BARE-WINDOW [PAIRS]
// Runs the two programs interleaved, A B A B, PAIRS times each (10 unless given). For each
// start it measures the time from exec until the window's first frame is on screen, read
// through the X server: for both programs the frame and the button are drawn; for fine-color
// the picture's pixels are visible in Picture1 as well. It also reads the resident set size
// once the first frame is shown, and for fine-color again after 100 clicks.

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

const int kClientX = 122, kClientY = 46;

struct Probe {
  int x, y;                          // In the client area.
  std::optional<std::uint32_t> rgb;  // The colour to see; nothing: anything but the root's.
};

class Screen {
 public:
  explicit Screen(const QByteArray& display) {
    connection_ = xcb_connect(display.constData(), nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~Screen() { xcb_disconnect(connection_); }
  bool ok() const { return xcb_connection_has_error(connection_) == 0; }

  std::uint32_t pixel(int x, int y) {
    auto cookie =
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 1, 1, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
    std::uint32_t value = 0;
    if (reply != nullptr) {
      std::memcpy(&value, xcb_get_image_data(reply), 4);
      std::free(reply);
    }
    return value & 0xFFFFFF;
  }

  bool shows(const std::vector<Probe>& probes, std::uint32_t background) {
    for (const Probe& p : probes) {
      const std::uint32_t v = pixel(kClientX + p.x, kClientY + p.y);
      if (p.rgb ? v != *p.rgb : v == background)
        return false;
    }
    return true;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t root_;
};

long residentKiB(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:"))
      return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Sample {
  double milliseconds;
  long residentKiB;
  long residentAfterClicksKiB = -1;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: fine-color-startup-bench FINE-COLOR BARE-WINDOW [PAIRS]\n");
    return 2;
  }
  const QString programs[2] = {QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])};
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;

  QTemporaryDir home;
  QProcess server;
  server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
  if (!server.waitForStarted() || !server.waitForReadyRead(10000))
    return 1;
  const QByteArray display = ":" + server.readLine().trimmed();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromLatin1(display));
  qputenv("DISPLAY", display);
  env.insert("HOME", home.path());
  env.insert("XDG_RUNTIME_DIR", home.path());
  env.remove("QT_QPA_PLATFORM");
  QProcess windowManager;
  windowManager.setProcessEnvironment(env);
  windowManager.start("openbox", {"--sm-disable"});
  windowManager.waitForStarted();
  QThread::msleep(500);

  Screen screen(display);
  if (!screen.ok())
    return 1;
  const std::uint32_t background = screen.pixel(1000, 760);

  // Both programs: the sunken frame's inner line and the button. fine-color: the picture too.
  const std::vector<Probe> common = {{9, 9, {}}, {376, 28, {}}};
  std::vector<Probe> withPicture = common;
  withPicture.push_back({10 + 96, 10 + 148, 0xFF0000});
  withPicture.push_back({10 + 5, 10 + 5, 0x0080FF});
  withPicture.push_back({10 + 61, 10 + 52, 0x0000FF});

  std::vector<Sample> samples[2];
  for (int round = 0; round < pairs; ++round) {
    for (int which = 0; which < 2; ++which) {
      QProcess program;
      program.setProcessEnvironment(env);
      QElapsedTimer clock;
      clock.start();
      program.start(programs[which], {});
      if (!program.waitForStarted())
        return 1;
      const auto& probes = which == 0 ? withPicture : common;
      QDeadlineTimer deadline(20000);
      while (!screen.shows(probes, background)) {
        if (deadline.hasExpired()) {
          std::fprintf(stderr, "no first frame from %s\n", argv[1 + which]);
          return 1;
        }
        QThread::usleep(200);
      }
      Sample s{static_cast<double>(clock.nsecsElapsed()) / 1e6, residentKiB(program.processId())};
      if (which == 0) {
        QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(kClientX + 376),
                                      QString::number(kClientY + 28), "click", "--repeat", "100",
                                      "--delay", "2", "1"});
        QThread::msleep(300);
        s.residentAfterClicksKiB = residentKiB(program.processId());
      }
      samples[which].push_back(s);
      program.terminate();
      program.waitForFinished(5000);
    }
  }
  windowManager.terminate();
  windowManager.waitForFinished();
  server.terminate();
  server.waitForFinished();

  std::vector<double> times[2], resident[2], ratios, memoryRatios, clicksRatios;
  for (int i = 0; i < pairs; ++i) {
    for (int w = 0; w < 2; ++w) {
      times[w].push_back(samples[w][i].milliseconds);
      resident[w].push_back(static_cast<double>(samples[w][i].residentKiB));
    }
    ratios.push_back(samples[0][i].milliseconds / samples[1][i].milliseconds);
    memoryRatios.push_back(static_cast<double>(samples[0][i].residentKiB) /
                           static_cast<double>(samples[1][i].residentKiB));
    clicksRatios.push_back(static_cast<double>(samples[0][i].residentAfterClicksKiB) /
                           static_cast<double>(samples[1][i].residentKiB));
  }
  std::printf(
      "start-up to first frame, %d pairs: fine-color %.1f ms, bare window %.1f ms "
      "(medians); ratio %.3f (median of pairs; goal <= 1.10)\n",
      pairs, median(times[0]), median(times[1]), median(ratios));
  std::printf(
      "resident memory at first frame: fine-color %.0f KiB, bare window %.0f KiB; "
      "ratio %.3f (goal <= 1.05)\n",
      median(resident[0]), median(resident[1]), median(memoryRatios));
  std::printf(
      "resident memory after 100 clicks: fine-color %.0f KiB; ratio to the bare "
      "window %.3f (goal <= 1.05)\n",
      median([&] {
        std::vector<double> v;
        for (const Sample& s : samples[0])
          v.push_back(static_cast<double>(s.residentAfterClicksKiB));
        return v;
      }()),
      median(clicksRatios));
  return 0;
}
