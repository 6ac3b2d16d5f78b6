// A push run of many links through the real program (offscreen Qt) against a fast loopback API,
// beside a bare loop of the same WebRequest calls, and the longest stall of the window's event
// loop during the run. Usage: push_bench [links]
#include <curl/curl.h>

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

#include "app/settings_file.h"
#include "net/web_request.h"
#include "qt/main_window_form.h"
#include "qt/program.h"
#include "support/loopback_server.h"
#include "text/encoding.h"

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::test::LoopbackServer;
using quorvel::test::RecordedRequest;
using quorvel::test::Reply;

// Times of the first and last request the API received.
struct ApiClock {
  std::mutex mutex;
  Clock::time_point first{}, last{};
  int count = 0;
  void Hit() {
    std::lock_guard lock(mutex);
    const auto now = Clock::now();
    if (count++ == 0) first = now;
    last = now;
  }
  double Seconds() {
    std::lock_guard lock(mutex);
    return std::chrono::duration<double>(last - first).count();
  }
  void Reset() {
    std::lock_guard lock(mutex);
    count = 0;
  }
};

QString Name(quorvel::MainCtl id) {
  const std::string_view n = quorvel::FormName(id);
  return QString::fromUtf8(n.data(), static_cast<qsizetype>(n.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const int links = argc > 1 ? std::atoi(argv[1]) : 10000;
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
  LoopbackServer api([&](const RecordedRequest&) {
    apiClock.Hit();
    return Reply::Ok("{\"remain\":1,\"success\":1}");
  });

  // Bare loop: the same requests, one after another, on a plain thread.
  {
    std::thread bare([&] {
      for (int i = 0; i < links; ++i) {
        quorvel::Text status;
        quorvel::Bytes reply;
        quorvel::WebRequest({.url = api.Url("/urls?site=x&token=y"),
                             .method = 1,
                             .body = "http://www.example.test/post/" + std::to_string(i) + ".html",
                             .status = &status,
                             .responseBytes = &reply});
      }
    });
    bare.join();
  }
  const double bareSeconds = apiClock.Seconds();
  apiClock.Reset();

  const auto dir =
      std::filesystem::temp_directory_path() / ("quorvel-push-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::ofstream(dir / "info.ini", std::ios::binary)
      << quorvel::SettingsFileText({.collectUrl = site.Url("/list.html"),
                                    .mainDomain = "http://www.example.test",
                                    .webmasterApi = api.Url("/urls?site=x&token=y"),
                                    .collectRule = "<a href=\"(.*?)\">"});

  quorvel::Program programObject;
  quorvel::Program* program = &programObject;
  program->Start();
  auto* status = program->Window().findChild<QLabel*>(Name(quorvel::MainCtl::StatusLine));
  const QString saved = status->text();

  // The event loop's longest gap between two ticks of a 1 ms timer, while the run goes.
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
  QElapsedTimer runClock;
  bool sawDone = false;
  QObject::connect(&probe, &QTimer::timeout, &app, [&] {
    if (status->text() == u"提交完成"_qs) sawDone = true;
    if (sawDone && status->text() == saved) app.quit();
  });
  sinceTick.start();
  runClock.start();
  probe.start(1);
  program->Window().findChild<QPushButton*>(Name(quorvel::MainCtl::SubmitButton))->click();
  QApplication::exec();
  const double runSeconds = static_cast<double>(runClock.elapsed()) / 1000.0;
  const double submitSeconds = apiClock.Seconds();
  const int submitted = apiClock.count;

  std::printf("links                     : %d (posted in the run: %d)\n", links, submitted);
  std::printf("bare WebRequest loop      : %8.3f s  %8.0f req/s\n", bareSeconds,
              links / bareSeconds);
  std::printf(
      "run's submission phase    : %8.3f s  %8.0f req/s  (%.2fx the bare loop; target <= 1.2x)\n",
      submitSeconds, submitted / submitSeconds, submitSeconds / bareSeconds);
  std::printf("whole run (with 7 s of pauses): %.3f s\n", runSeconds);
  std::printf("longest event-loop stall  : %lld ms (target <= 50 ms), ended at \"%s\"\n",
              static_cast<long long>(longestStallMs), stallPhase.toStdString().c_str());
  std::fflush(stdout);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  program->Shutdown();
  return 0;
}
