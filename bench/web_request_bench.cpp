// Sequential link submissions against a fast loopback server: WebRequest beside a raw-socket
// client, libcurl used plainly, Python's urllib and the curl command line, each a fresh
// connection per request. Prints microseconds per request and the ratio to the raw socket.
//
//   web_request_bench [--requests=N] [--rounds=N] [google benchmark flags]
//
// The in-process clients run `rounds` rounds of N requests each, taking turns, and the table
// shows the best round; the Python and command-line loops run once (not in the short form).
// Then WebRequest and plain libcurl take turns in short blocks, and the figure is the median of
// the blocks' ratios.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "figures.h"
#include "net/web_request.h"

// posix_spawnp in RunProgram hands this to the child, so the curl command line runs with this
// process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The body of every POST; its 50 bytes become Content-Length in RawRequest and
// CURLOPT_POSTFIELDSIZE in the libcurl clients.
constexpr std::string_view kLink = "http://www.example.com/article/20240101/12345.html";
// The 27 in Content-Length is the length of the JSON body. "Connection: close" matches what
// FastServer does after each reply, and BM_RawSocket counts on it by reading until recv returns 0.
constexpr std::string_view kReply =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 27\r\n"
    "Connection: close\r\n\r\n{\"remain\":4999,\"success\":1}";

// The number of requests per round and of rounds. main replaces them from --requests= and
// --rounds= (at least 1 each) and caps them at 300 and 5 in the short form.
int g_requests = 2000;
int g_rounds = 5;
// One client's best figures, per request, as Record keeps them.
struct Figures {
  double wallMicros = 0;  // per request
  double cpuMicros = 0;   // per request, the client thread only; 0 when not measured
};
// Keyed by client name; std::map makes the closing table print in name order, not run order.
std::map<std::string, Figures> g_figures;

// CPU time of the calling thread only. Work on the server thread, or on any thread a client starts
// for itself, is not counted.
double ThreadCpuMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Wall and thread CPU time since construction.
struct Stopwatch {
  // Both starts are taken when the object is built, so each benchmark declares its Stopwatch just
  // before the timed loop and hands it to Record right after.
  Clock::time_point wallStart = Clock::now();
  double cpuStart = ThreadCpuMicros();
};

// One thread, one connection at a time: read the whole request, answer at once, close.
class FastServer {
 public:
  // The address keeps port 0 from value-initialisation, so the kernel picks a free loopback port,
  // which getsockname reads back. Any failing step throws, and nothing is running yet.
  FastServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(listenFd_, 128) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      throw std::runtime_error("bench server set-up failed");
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  // shutdown on the listening socket makes the blocked accept4 return with an error, so Loop sees
  // stopping_ and leaves. The join comes before close so the thread never touches a closed
  // descriptor.
  ~FastServer() {
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    thread_.join();
    ::close(listenFd_);
  }
  FastServer(const FastServer&) = delete;
  FastServer& operator=(const FastServer&) = delete;

  int Port() const { return port_; }
  // The same path and query that RawRequest writes by hand, so every client asks for the same
  // target.
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) +
           "/urls?site=https://www.example.com&token=abcdef0123456789";
  }

 private:
  // Serves strictly one connection at a time: a client waits in the listen backlog (128) until the
  // previous reply is sent and closed.
  void Loop() {
    std::string request;
    char buffer[8192];
    while (!stopping_) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      // A failed accept is retried. After the destructor's shutdown, the loop condition ends the
      // thread.
      if (fd < 0) continue;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      request.clear();
      // Stays npos until the blank line after the headers has arrived; only then is the full
      // request size known.
      std::size_t wanted = std::string::npos;
      while (wanted == std::string::npos || request.size() < wanted) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // The peer closed or recv failed. The reply is still sent, then the socket is closed.
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = request.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        std::size_t length = 0;
        const std::size_t field = request.find("Content-Length: ");
        if (field != std::string::npos && field < end) {
          // 16 is the length of "Content-Length: ", spelled exactly so. The field only counts if
          // it lies before the header end; without it the body is taken as empty. Example: with
          // "\r\n\r\n" at offset 300 and a 50-byte body, wanted = 300 + 4 + 50 = 354.
          length = std::strtoul(request.c_str() + field + 16, nullptr, 10);
        }
        wanted = end + 4 + length;
      }
      ::send(fd, kReply.data(), kReply.size(), MSG_NOSIGNAL);
      ::close(fd);
    }
  }

  int listenFd_ = -1;
  int port_ = 0;
  // Atomic because the destructor writes it on the main thread while Loop reads it on the server
  // thread.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Set by main only while the server object lives; the benchmark functions read the port and URL
// through it.
FastServer* g_server = nullptr;

// Keeps the best round of each client: the machine's other work only ever adds time.
void Record(const std::string& name, double wallMicros, double cpuMicros, int requests) {
  // Turns totals into per-request figures. Example: 2000 requests in 90,000 µs of wall time give
  // 45 µs.
  const Figures figures{wallMicros / requests, cpuMicros / requests};
  const auto [it, inserted] = g_figures.emplace(name, figures);
  if (inserted) return;
  // Wall and CPU minima are taken separately, so a client's two figures can come from different
  // rounds.
  it->second.wallMicros = std::min(it->second.wallMicros, figures.wallMicros);
  it->second.cpuMicros = std::min(it->second.cpuMicros, figures.cpuMicros);
}

// Ends the Stopwatch now. Wall time is measured with the steady clock and CPU time with the thread
// clock.
void Record(const std::string& name, const Stopwatch& watch, int requests) {
  Record(name, std::chrono::duration<double, std::micro>(Clock::now() - watch.wallStart).count(),
         ThreadCpuMicros() - watch.cpuStart, requests);
}

// The same request WebRequest sends, written and read on a plain socket.
std::string RawRequest(int port) {
  // Host carries the port, and Content-Length is computed from the body, so the bytes match what
  // FastServer expects to read.
  const std::string body(kLink);
  return "POST /urls?site=https://www.example.com&token=abcdef0123456789 HTTP/1.1\r\n"
         "Host: 127.0.0.1:" +
         std::to_string(port) +
         "\r\n"
         "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n"
         "Accept: text/html, application/xhtml+xml, */*\r\nAccept-Encoding: gbk, GB2312\r\n"
         "Accept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Cache-Control: no-cache\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

void BM_RawSocket(benchmark::State& state) {
  // The request text and address are built once, outside the loop, so each timed iteration is
  // socket, connect, send, read and close.
  const std::string request = RawRequest(g_server->Port());
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(g_server->Port()));
  char buffer[4096];
  const Stopwatch watch;
  for (auto _ : state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // On a failed connect the round is marked failed and stops. Record still runs after the loop.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      state.SkipWithError("connect failed");
      ::close(fd);
      break;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::size_t total = 0;
    // Reads until the server closes the connection. The reply's own Content-Length is not used.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  Record("raw socket", watch, static_cast<int>(state.iterations()));
}

void RunWebRequest(benchmark::State& state, const std::string& url, const std::string& name) {
  quorvel::Text status;
  quorvel::Bytes bytes;
  const Stopwatch watch;
  for (auto _ : state) {
    quorvel::WebRequest({.url = url,
                         .method = quorvel::HttpMethod::Post,
                         .body = quorvel::Text(kLink),
                         .status = &status,
                         .responseBytes = &bytes});
    // Success is judged only by the status text; the reply bytes are not checked.
    if (status != "200 OK") {
      state.SkipWithError(("WebRequest failed: " + status).c_str());
      break;
    }
  }
  Record(name, watch, static_cast<int>(state.iterations()));
}

void BM_WebRequest(benchmark::State& state) { RunWebRequest(state, g_server->Url(), "WebRequest"); }

// The same with a host name: libcurl resolves it on a thread of its own for every call.
void BM_WebRequestLocalhost(benchmark::State& state) {
  std::string url = g_server->Url();
  url.replace(url.find("127.0.0.1"), 9, "localhost");
  RunWebRequest(state, url, "WebRequest localhost");
}

// Returning the full size tells libcurl every byte was taken. A smaller return would make libcurl
// fail the transfer.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// libcurl with nothing but the URL, the body and a write callback, a fresh handle per request;
// `noSignal` spares the SIGPIPE handler swaps libcurl makes around every socket operation.
void RunPlainLibcurl(benchmark::State& state, bool noSignal, const std::string& name) {
  const std::string url = g_server->Url();
  const Stopwatch watch;
  for (auto _ : state) {
    CURL* handle = curl_easy_init();
    // Set on both sides (0 or 1), so the two plain libcurl clients differ in this option alone.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, noSignal ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // libcurl reads the body from this pointer during the transfer; kLink is a literal, so it
    // stays valid. The explicit size spares libcurl a strlen.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, kLink.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(kLink.size()));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
    const CURLcode code = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    if (code != CURLE_OK) {
      state.SkipWithError("libcurl failed");
      break;
    }
  }
  Record(name, watch, static_cast<int>(state.iterations()));
}

void BM_PlainLibcurl(benchmark::State& state) { RunPlainLibcurl(state, false, "plain libcurl"); }
void BM_PlainLibcurlNoSignal(benchmark::State& state) {
  RunPlainLibcurl(state, true, "libcurl NOSIGNAL");
}

// One request each way, for the interleaved blocks below; false when it failed.
bool OneWebRequest(const std::string& url) {
  quorvel::Text status;
  quorvel::Bytes bytes;
  quorvel::WebRequest({.url = url,
                       .method = quorvel::HttpMethod::Post,
                       .body = quorvel::Text(kLink),
                       .status = &status,
                       .responseBytes = &bytes});
  return status == "200 OK";
}

bool OnePlainLibcurl(const std::string& url, bool noSignal) {
  CURL* handle = curl_easy_init();
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, noSignal ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, kLink.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(kLink.size()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
  const CURLcode code = curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  return code == CURLE_OK;
}

// libcurl sending the header lines WebRequest sends (the window's defaults), otherwise plain:
// what the same request bytes cost through libcurl itself.
bool OneLibcurlSameHeaders(const std::string& url) {
  // libcurl sends a caller's header line in place of its own default of the same name, so
  // User-Agent, Accept and Content-Type come out as WebRequest's.
  static const char* const kLines[] = {
      "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
      "Accept: text/html, application/xhtml+xml, */*",
      "Accept-Encoding: gbk, GB2312",
      "Accept-Language: zh-cn",
      "Content-Type: application/x-www-form-urlencoded",
      "Cache-Control: no-cache"};
  curl_slist* lines = nullptr;
  for (const char* line : kLines) lines = curl_slist_append(lines, line);
  CURL* handle = curl_easy_init();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, lines);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, kLink.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(kLink.size()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Discard);
  const CURLcode code = curl_easy_perform(handle);
  curl_easy_cleanup(handle);
  // The list is freed only after the handle is cleaned up, because libcurl reads it throughout the
  // transfer.
  curl_slist_free_all(lines);
  return code == CURLE_OK;
}

// Short blocks of requests in turns (WebRequest, plain libcurl, libcurl NOSIGNAL, libcurl with
// WebRequest's header lines, the order turning every block), so a burst of other work lands on
// both sides of most pairs; each block's WebRequest time over the others'.
struct BlockRatios {
  std::vector<double> plain;
  std::vector<double> noSignal;
  std::vector<double> sameHeaders;
};
// Runs `blocks` rounds; in each, every one of the four sides runs perBlock requests once. Any
// failed request ends the program with exit code 1 rather than leaving a partial block.
BlockRatios InterleavedBlocks(const std::string& url, int blocks, int perBlock) {
  const auto timed = [&](const auto& one) {
    const auto start = Clock::now();
    for (int i = 0; i < perBlock; ++i) {
      if (!one()) {
        std::fprintf(stderr, "web_request_bench: a request failed\n");
        std::exit(1);
      }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  BlockRatios ratios;
  for (int b = 0; b < blocks; ++b) {
    double seconds[4] = {};
    for (int k = 0; k < 4; ++k) {
      // The starting side rotates with the block. Block 1 runs sides 1, 2, 3, 0, so WebRequest
      // goes last. Times are stored by side, not by position.
      const int side = (k + b) % 4;
      seconds[side] = timed([&] {
        switch (side) {
          case 0:
            return OneWebRequest(url);
          case 3:
            return OneLibcurlSameHeaders(url);
          default:
            return OnePlainLibcurl(url, side == 2);
        }
      });
    }
    // Example: WebRequest 0.021 s and plain libcurl 0.020 s in one block give a ratio of 1.05 for
    // that block.
    ratios.plain.push_back(seconds[0] / seconds[1]);
    ratios.noSignal.push_back(seconds[0] / seconds[2]);
    ratios.sameHeaders.push_back(seconds[0] / seconds[3]);
  }
  return ratios;
}

// Runs a program to its end; true when it exits with 0.
bool RunProgram(std::vector<std::string> args, bool quiet) {
  // The pointers refer to args' strings, which outlive the spawn and the wait. The array ends with
  // the null pointer that posix_spawnp requires.
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's standard output to /dev/null so curl's reply text does not mix with the
  // benchmark's table.
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp looks the program up on PATH. A nonzero rc means no child was started, so there
  // is nothing to wait for.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Only a normal exit with status 0 counts. A child killed by a signal is a failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One iteration covers g_requests launches of curl. The time reported to the library is the
// per-request average, which works with UseManualTime in main.
void BM_CurlCommandLine(benchmark::State& state) {
  const std::string url = g_server->Url();
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < g_requests; ++i) {
      if (!RunProgram({"curl", "-s", "--data-binary", std::string(kLink), url}, true)) {
        state.SkipWithError("curl failed");
        return;
      }
    }
    const Clock::duration elapsed = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count() / g_requests);
    // A CPU figure of 0 means "not measured", and the table then leaves out the CPU columns for
    // this client.
    Record("curl command line", std::chrono::duration<double, std::micro>(elapsed).count(), 0,
           g_requests);
  }
}

// Python measures its own loop, so interpreter start-up is not counted.
void BM_PythonUrllib(benchmark::State& state) {
  const std::string script =
      "import sys, time, urllib.request\n"
      "url, link, n = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3])\n"
      "start = time.perf_counter()\n"
      "for _ in range(n):\n"
      "    urllib.request.urlopen(urllib.request.Request(url, data=link)).read()\n"
      "print(time.perf_counter() - start)\n";
  // The script is passed in single quotes for the shell, so neither it nor the URL and link may
  // contain a single quote; none of them does.
  const std::string command = "python3 -c '" + script + "' '" + g_server->Url() + "' '" +
                              std::string(kLink) + "' " + std::to_string(g_requests);
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = -1;
    // Fails if the pipe could not open, the first output is not a number, or Python exited with a
    // nonzero status.
    if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1 || ::pclose(pipe) != 0) {
      state.SkipWithError("python3 failed");
      return;
    }
    state.SetIterationTime(seconds / g_requests);
    Record("Python urllib", seconds * 1e6, 0, g_requests);
  }
}

}  // namespace

// Takes out this program's own flags and hands the rest, argv[0] included, to Google Benchmark.
int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--requests=", 11) == 0) {
      g_requests = std::max(1, std::atoi(argv[i] + 11));
    } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      g_rounds = std::max(1, std::atoi(argv[i] + 9));
    } else {
      args.push_back(argv[i]);
    }
  }
  const bool brief = quorvel::bench::ShortForm();
  if (brief) {
    g_requests = std::min(g_requests, 300);
    g_rounds = std::min(g_rounds, 5);
  }
  BlockRatios blockRatios;
  int count = static_cast<int>(args.size());
  // Google Benchmark must read its flags before any benchmark is registered or run.
  benchmark::Initialize(&count, args.data());
  curl_global_init(CURL_GLOBAL_DEFAULT);
  {
    // The server lives only inside this block. It is destroyed, and its thread joined, before
    // curl_global_cleanup.
    FastServer server;
    g_server = &server;
    const auto iterations = static_cast<benchmark::IterationCount>(g_requests);
    // Rounds take turns, so a burst of other work on the machine hits every client alike.
    const std::pair<const char*, void (*)(benchmark::State&)> inProcess[] = {
        {"RawSocket", BM_RawSocket},
        {"WebRequest", BM_WebRequest},
        {"WebRequestLocalhost", BM_WebRequestLocalhost},
        {"PlainLibcurl", BM_PlainLibcurl},
        {"PlainLibcurlNoSignal", BM_PlainLibcurlNoSignal},
    };
    // Registration order is run order: round 1 runs all five clients, then round 2 does the same.
    // Each round's name is unique because of the "/round:" suffix.
    for (int round = 1; round <= g_rounds; ++round) {
      for (const auto& [name, function] : inProcess) {
        benchmark::RegisterBenchmark(
            (std::string(name) + "/round:" + std::to_string(round)).c_str(), function)
            ->Iterations(iterations)
            ->Unit(benchmark::kMicrosecond);
      }
    }
    if (!brief) {
      benchmark::RegisterBenchmark("PythonUrllib", BM_PythonUrllib)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("CurlCommandLine", BM_CurlCommandLine)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    // 20 requests per side per block. The short form runs 40 blocks (3,200 requests in all), the
    // full form runs 200.
    blockRatios = InterleavedBlocks(server.Url(), brief ? 40 : 200, 20);
    g_server = nullptr;
  }
  curl_global_cleanup();
  benchmark::Shutdown();

  const auto raw = g_figures.find("raw socket");
  std::printf("\n%d sequential POSTs, new connection each (best of %d rounds in process):\n",
              g_requests, g_rounds);
  std::printf("  %-22s %12s %8s %14s %8s\n", "client", "us/request", "ratio", "CPU us/request",
              "ratio");
  for (const auto& [name, figures] : g_figures) {
    // Ratios are printed only when the raw socket was recorded with a nonzero time, so no division
    // is by zero.
    const bool haveRaw = raw != g_figures.end() && raw->second.wallMicros > 0;
    std::printf("  %-22s %12.1f", name.c_str(), figures.wallMicros);
    if (haveRaw) std::printf(" %7.2fx", figures.wallMicros / raw->second.wallMicros);
    // The CPU columns appear only for clients whose CPU time was measured. The Python and curl
    // command-line clients record 0.
    if (figures.cpuMicros > 0 && haveRaw) {
      std::printf(" %14.1f %7.2fx", figures.cpuMicros, figures.cpuMicros / raw->second.cpuMicros);
    }
    std::printf("\n");
  }
  std::printf("\nblocks of 20 requests in turns:\n");
  // The blocks' ratios get the median and spread through Summarize. Only this first figure has a
  // target.
  quorvel::bench::ReportFigure("WebRequest vs plain libcurl",
                               quorvel::bench::Summarize(blockRatios.plain), "x", "<=1.1");
  quorvel::bench::ReportFigure("  (vs libcurl with NOSIGNAL)",
                               quorvel::bench::Summarize(blockRatios.noSignal), "x", "-");
  quorvel::bench::ReportFigure("  (vs libcurl sending the same header lines)",
                               quorvel::bench::Summarize(blockRatios.sameHeaders), "x", "-");
  return 0;
}
