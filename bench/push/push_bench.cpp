// A push run of many links through the real program (offscreen Qt) against a fast loopback API,
// beside a bare loop of the same calls (SubmitRequest over one kept connection, as the run sends
// them), the two in turns, and the longest stall of the window's event loop during the runs.
// Usage: push_bench [links] [pairs]
#include <curl/curl.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "figures.h"
#include "job/settings_file.h"
#include "job/submit_request.h"
#include "net/kept_connection.h"
#include "qt/main_window_form.h"
#include "qt/program.h"
#include "support/loopback_server.h"
#include "text/encoding.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::test::LoopbackServer;
using quorvel::test::RecordedRequest;
using quorvel::test::Reply;

// The process's CPU time so far (every thread), in seconds.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Times of the first and last request the API received, and the process's CPU time between them
// (taken at the first and at the `expected`-th request, so no other request pays for it).
struct ApiClock {
  std::mutex mutex;
  Clock::time_point first{}, last{};
  double firstCpu = 0, lastCpu = 0;
  int count = 0;
  int expected = 0;
  void Hit() {
    std::lock_guard lock(mutex);
    const auto now = Clock::now();
    if (count == 0) {
      first = now;
      firstCpu = ProcessCpuSeconds();
    }
    if (++count == expected) lastCpu = ProcessCpuSeconds();
    last = now;
  }
  double Seconds() {
    std::lock_guard lock(mutex);
    return std::chrono::duration<double>(last - first).count();
  }
  double CpuSeconds() {
    std::lock_guard lock(mutex);
    return lastCpu - firstCpu;
  }
  void Reset() {
    std::lock_guard lock(mutex);
    count = 0;
    firstCpu = lastCpu = 0;
  }
};

QString Name(quorvel::MainCtl id) {
  const std::string_view n = quorvel::FormName(id);
  return QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = quorvel::bench::ShortForm();
  const int links = argc > 1 ? std::atoi(argv[1]) : (brief ? 500 : 5000);
  const int pairs = argc > 2 ? std::atoi(argv[2]) : (brief ? 3 : 7);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  QApplication app(argc, argv);

  std::string page = "<html><body><ul>\r\n";
  for (int i = 0; i < links; ++i) {
    page += "<li><a href=\"/post/" + std::to_string(100000 + i) + ".html\">" +
            quorvel::Gbk("标题") + "</a></li>\r\n";
  }
  page += "</ul></body></html>";
  LoopbackServer site([&](const RecordedRequest&) { return Reply::Ok(page); });
  ApiClock apiClock;
  apiClock.expected = links;
  LoopbackServer api([&](const RecordedRequest&) {
    apiClock.Hit();
    return Reply::Ok("{\"remain\":1,\"success\":1}").KeptAlive();
  });
  const std::string address = api.Url("/urls?site=x&token=y");

  // Bare loop: the same requests, one after another, on a plain thread. This thread runs its
  // event loop meanwhile with a 1 ms timer, as it does during a run: an idle core wakes up late
  // (tens of microseconds on a virtual machine), and that alone would change the loop's time.
  const auto bareLoop = [&] {
    apiClock.Reset();
    std::atomic<bool> finished = false;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
      if (finished) app.quit();
    });
    std::thread bare([&] {
      quorvel::KeptConnection connection;
      for (int i = 0; i < links; ++i) {
        quorvel::SubmitRequest(
            {.api = address,
             .body = "http://www.example.test/post/" + std::to_string(100000 + i) + ".html",
             .connection = &connection,
             .windowRules = true});
      }
      finished = true;
    });
    watch.start(1);
    QApplication::exec();
    watch.stop();
    bare.join();
    return apiClock.Seconds();
  };

  const auto dir =
      std::filesystem::temp_directory_path() / ("quorvel-push-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::ofstream(dir / "info.ini", std::ios::binary)
      << quorvel::SettingsFileText({.collectUrl = site.Url("/list.html"),
                                    .mainDomain = "http://www.example.test",
                                    .webmasterApi = address,
                                    .collectRule = "<a href=\"(.*?)\">"});

  quorvel::Program programObject;
  quorvel::Program* program = &programObject;
  program->Start();
  auto* status = program->Window().findChild<QLabel*>(Name(quorvel::MainCtl::StatusLine));
  auto* submit = program->Window().findChild<QPushButton*>(Name(quorvel::MainCtl::SubmitButton));
  const QString saved = status->text();

  // The event loop's longest gap between two ticks of a 1 ms timer, while the runs go.
  QElapsedTimer sinceTick;
  qint64 longestStallMs = 0;
  QString stallPhase;  // the status line when the longest stall ended
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, &app, [&] {
    if (sinceTick.elapsed() > longestStallMs) {
      longestStallMs = sinceTick.elapsed();
      stallPhase = status->text();
    }
    sinceTick.restart();
  });
  bool sawDone = false;
  QObject::connect(&probe, &QTimer::timeout, &app, [&] {
    if (status->text() == u"提交完成"_qs) sawDone = true;
    if (sawDone && status->text() == saved) app.quit();
  });
  // One run of the window: its submission phase (first to last request the API saw).
  int submitted = 0;
  const auto windowRun = [&] {
    apiClock.Reset();
    sawDone = false;
    // The run before enables the button from its worker as it ends, possibly after its status
    // line is back: a click before that is refused, and the run would never start.
    while (status->text() == saved) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      if (submit->isEnabled()) {
        submit->click();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    sinceTick.start();
    probe.start(1);
    QApplication::exec();
    probe.stop();
    submitted = apiClock.count;
    return apiClock.Seconds();
  };

  std::vector<double> ratios;
  std::vector<double> bareSeconds;
  std::vector<double> runSeconds;
  std::vector<double> cpuRatios;
  for (int i = 0; i < pairs; ++i) {
    double bare = 0;
    double run = 0;
    double bareCpu = 0;
    double runCpu = 0;
    if (i % 2 == 0) {
      bare = bareLoop();
      bareCpu = apiClock.CpuSeconds();
      run = windowRun();
      runCpu = apiClock.CpuSeconds();
    } else {
      run = windowRun();
      runCpu = apiClock.CpuSeconds();
      bare = bareLoop();
      bareCpu = apiClock.CpuSeconds();
    }
    bareSeconds.push_back(bare);
    runSeconds.push_back(run);
    ratios.push_back(run / bare);
    cpuRatios.push_back(runCpu / bareCpu);
  }

  const auto bareMedian = quorvel::bench::Summarize(bareSeconds).median;
  const auto runMedian = quorvel::bench::Summarize(runSeconds).median;
  std::printf("links                     : %d (posted in the last run: %d), %d pairs\n", links,
              submitted, pairs);
  std::printf("bare SubmitRequest loop   : %8.3f s  %8.0f req/s (median)\n", bareMedian,
              links / bareMedian);
  std::printf("run's submission phase    : %8.3f s  %8.0f req/s (median)\n", runMedian,
              links / runMedian);
  std::printf("longest event-loop stall  : %lld ms (target <= 50 ms), ended at \"%s\"\n",
              static_cast<long long>(longestStallMs), stallPhase.toStdString().c_str());
  quorvel::bench::ReportFigure("push run vs bare loop", quorvel::bench::Summarize(ratios), "x",
                               "<=2");
  // Over the same submission phase, the window's work on its own thread included: what a run
  // costs a machine that has no core to spare.
  quorvel::bench::ReportFigure("  (CPU time of the process)", quorvel::bench::Summarize(cpuRatios),
                               "x", "-");
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  program->Shutdown();
  return submitted == links ? 0 : 1;
}
