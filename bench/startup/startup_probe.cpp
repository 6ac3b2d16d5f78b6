// Start-up probe: how long from the moment the launcher took its timestamp (passed in argv) to the
// first paint of the window, and the peak resident memory by then. "bare" shows an empty QWidget,
// "quorvel" starts the real program (its created sequence included).
#include <curl/curl.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
  explicit FirstPaint(long long startNs) : startNs_(startNs) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      std::printf("%.3f %ld\n", static_cast<double>(NowNs() - startNs_) / 1e6, usage.ru_maxrss);
      std::fflush(stdout);
      QCoreApplication::exit(0);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  long long startNs_;
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s bare|quorvel <start-ns>\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const long long start = std::atoll(argv[2]);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QApplication app(argc, argv);
  FirstPaint probe(start);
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
