// Start-up probe: how long from the moment the launcher took its timestamp (passed in argv) to the
// first paint of the window, and the peak resident memory by then; with "frame" after it, once the
// whole first frame has been painted. "bare" shows an empty QWidget,
// "quorvel" starts the real program (its created sequence included). With QUORVEL_PROBE_SMAPS set
// to a file name, /proc/self/smaps is copied there at the first paint, to see what the resident
// memory is made of (bench/startup/smaps-summary sums it by mapping).
#include <curl/curl.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "qt/main_window_form.h"
#include "qt/program.h"

namespace {

long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class FirstPaint final : public QObject {
 public:
  FirstPaint(long long startNs, bool wholeFrame) : startNs_(startNs), wholeFrame_(wholeFrame) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // The window's own paint event comes before its children's: with `wholeFrame` the figures
      // are taken once the whole first frame, every child's text included, has been painted.
      if (wholeFrame_) {
        QTimer::singleShot(0, this, [this] { Report(); });
      } else {
        Report();
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Report() const {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld\n", static_cast<double>(NowNs() - startNs_) / 1e6, usage.ru_maxrss);
    std::fflush(stdout);
    if (const char* copy = std::getenv("QUORVEL_PROBE_SMAPS"); copy != nullptr) {
      // Read as a stream: a /proc file says its size is 0.
      std::ofstream(copy) << std::ifstream("/proc/self/smaps").rdbuf();
    }
    QCoreApplication::exit(0);
  }

  long long startNs_;
  bool wholeFrame_;
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s bare|quorvel <start-ns> [frame]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const long long start = std::atoll(argv[2]);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QApplication app(argc, argv);
  FirstPaint probe(start, argc > 3 && std::string(argv[3]) == "frame");
  if (mode == "bare") {
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(640, 480);
    window.installEventFilter(&probe);
    window.show();
    return QApplication::exec();
  }
  quorvel::Program program;
  program.Start([&](QWidget& window) { window.installEventFilter(&probe); });
  return program.Exec();
}
