// Sequential link submissions against a fast loopback server: WebRequest beside a raw-socket
// client, libcurl used plainly, Python's urllib and the curl command line, each a fresh
// connection per request. Prints microseconds per request and the ratio to the raw socket.
//
//   web_request_bench [--requests=N] [google benchmark flags]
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
#include <vector>

#include "net/web_request.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kLink = "http://www.example.com/article/20240101/12345.html";
constexpr std::string_view kReply =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 27\r\n"
    "Connection: close\r\n\r\n{\"remain\":4999,\"success\":1}";

int g_requests = 2000;
std::map<std::string, double> g_microsPerRequest;

// One thread, one connection at a time: read the whole request, answer at once, close.
class FastServer {
 public:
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
  ~FastServer() {
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    thread_.join();
    ::close(listenFd_);
  }
  FastServer(const FastServer&) = delete;
  FastServer& operator=(const FastServer&) = delete;

  int Port() const { return port_; }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) +
           "/urls?site=https://www.example.com&token=abcdef0123456789";
  }

 private:
  void Loop() {
    std::string request;
    char buffer[8192];
    while (!stopping_) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      request.clear();
      std::size_t wanted = std::string::npos;
      while (wanted == std::string::npos || request.size() < wanted) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = request.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        std::size_t length = 0;
        const std::size_t field = request.find("Content-Length: ");
        if (field != std::string::npos && field < end) {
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
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

FastServer* g_server = nullptr;

void Record(const std::string& name, Clock::duration elapsed, int requests) {
  g_microsPerRequest[name] =
      std::chrono::duration<double, std::micro>(elapsed).count() / static_cast<double>(requests);
}

// The same request WebRequest sends, written and read on a plain socket.
std::string RawRequest(int port) {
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
  const std::string request = RawRequest(g_server->Port());
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(g_server->Port()));
  char buffer[4096];
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      state.SkipWithError("connect failed");
      ::close(fd);
      break;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::size_t total = 0;
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  Record("raw socket", Clock::now() - start, static_cast<int>(state.iterations()));
}

void RunWebRequest(benchmark::State& state, const std::string& url, const std::string& name) {
  quorvel::Text status;
  quorvel::Bytes bytes;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    quorvel::WebRequest({.url = url,
                         .method = 1,
                         .body = quorvel::Text(kLink),
                         .status = &status,
                         .responseBytes = &bytes});
    if (status != "200 OK") {
      state.SkipWithError(("WebRequest failed: " + status).c_str());
      break;
    }
  }
  Record(name, Clock::now() - start, static_cast<int>(state.iterations()));
}

void BM_WebRequest(benchmark::State& state) { RunWebRequest(state, g_server->Url(), "WebRequest"); }

// The same with a host name: libcurl resolves it on a thread of its own for every call.
void BM_WebRequestLocalhost(benchmark::State& state) {
  std::string url = g_server->Url();
  url.replace(url.find("127.0.0.1"), 9, "localhost");
  RunWebRequest(state, url, "WebRequest localhost");
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// libcurl with nothing but the URL, the body and a write callback, a fresh handle per request;
// `noSignal` spares the SIGPIPE handler swaps libcurl makes around every socket operation.
void RunPlainLibcurl(benchmark::State& state, bool noSignal, const std::string& name) {
  const std::string url = g_server->Url();
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, noSignal ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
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
  Record(name, Clock::now() - start, static_cast<int>(state.iterations()));
}

void BM_PlainLibcurl(benchmark::State& state) { RunPlainLibcurl(state, false, "plain libcurl"); }
void BM_PlainLibcurlNoSignal(benchmark::State& state) {
  RunPlainLibcurl(state, true, "libcurl NOSIGNAL");
}

// Runs a program to its end; true when it exits with 0.
bool RunProgram(std::vector<std::string> args, bool quiet) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
    Record("curl command line", elapsed, g_requests);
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
  const std::string command = "python3 -c '" + script + "' '" + g_server->Url() + "' '" +
                              std::string(kLink) + "' " + std::to_string(g_requests);
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = -1;
    if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1 || ::pclose(pipe) != 0) {
      state.SkipWithError("python3 failed");
      return;
    }
    state.SetIterationTime(seconds / g_requests);
    Record("Python urllib",
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
           g_requests);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--requests=", 11) == 0) {
      g_requests = std::max(1, std::atoi(argv[i] + 11));
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  curl_global_init(CURL_GLOBAL_DEFAULT);
  {
    FastServer server;
    g_server = &server;
    const auto iterations = static_cast<benchmark::IterationCount>(g_requests);
    benchmark::RegisterBenchmark("RawSocket", BM_RawSocket)
        ->Iterations(iterations)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("WebRequest", BM_WebRequest)
        ->Iterations(iterations)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("WebRequestLocalhost", BM_WebRequestLocalhost)
        ->Iterations(iterations)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PlainLibcurl", BM_PlainLibcurl)
        ->Iterations(iterations)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PlainLibcurlNoSignal", BM_PlainLibcurlNoSignal)
        ->Iterations(iterations)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PythonUrllib", BM_PythonUrllib)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("CurlCommandLine", BM_CurlCommandLine)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    g_server = nullptr;
  }
  curl_global_cleanup();
  benchmark::Shutdown();

  const auto raw = g_microsPerRequest.find("raw socket");
  std::printf("\n%d sequential POSTs, new connection each:\n", g_requests);
  for (const auto& [name, micros] : g_microsPerRequest) {
    if (raw != g_microsPerRequest.end() && raw->second > 0) {
      std::printf("  %-18s %9.1f us/request  %6.2fx raw socket\n", name.c_str(), micros,
                  micros / raw->second);
    } else {
      std::printf("  %-18s %9.1f us/request\n", name.c_str(), micros);
    }
  }
  return 0;
}
