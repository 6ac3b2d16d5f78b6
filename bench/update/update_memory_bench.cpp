// Peak memory of an update of 100 MB: the real update service downloads a signed file from a
// loopback site, checks it while it arrives, puts it in place, tries to start it (it cannot run:
// an ELF header with filler behind it) and puts the old program back. Prints the process's peak
// resident size before and after, and the time the download took. The site makes the body as it
// sends it and minisign signs in a process of its own, so neither counts here.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "support/loopback_server.h"
#include "support/minisign_keys.h"
#include "update/disk_runtime.h"
#include "update/update_service.h"

using namespace quorvel;

namespace {

constexpr std::uint64_t kSize = 100ull << 20;

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(field)) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ELF-FILE (any program of this system: its header is used)\n",
                 argv[0]);
    return 2;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::ifstream program(argv[1], std::ios::binary);
  std::string head(64, '\0');
  program.read(head.data(), 64);

  test::DiskRuntime rt;
  test::MinisignKeys keys;
  // The file on disk for minisign, written as the site will send it.
  const std::filesystem::path file = rt.Dir() / "signed-body";
  {
    std::ofstream out(file, std::ios::binary);
    out << head;
    const std::string block(1 << 20, 'x');
    for (std::uint64_t left = kSize - head.size(); left > 0;) {
      const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
      out.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }
  const std::string signature = keys.SignFile(file);
  std::filesystem::remove(file);

  test::LoopbackServer site([&](const test::RecordedRequest& r) {
    if (r.target == "/gather/ver.html") {
      return test::Reply::Ok("bb:9;dz:" + site.Url("/big.exe") + ";sig:" + site.Url("/big.sig") +
                             ";");
    }
    if (r.target == "/big.sig") return test::Reply::Ok(signature);
    return test::Reply{
        .bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n" + head,
        .fill = kSize - head.size()};
  });
  std::ofstream(rt.Dir() / "quorvel") << "old program";

  AppState state;
  state.Update([](ProcessValues& v) { v.currentVersion = "2.0"; });
  UpdateService service(rt, state, {.publisherSite = site.Url("")},
                        {.publicKey = keys.PublicKeyLine()});
  rt.SetShowUpdateWindowHandler([&] {
    service.Window().SetCloseWindow([&] { rt.Close(); });
    service.Window().OnCreated();
    rt.WaitForOutcome();
    service.Window().SetCloseWindow(nullptr);
  });

  const long before = StatusKb("VmHWM:");
  const auto start = std::chrono::steady_clock::now();
  service.CheckForUpdate();
  service.WaitForStop(600000);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long after = StatusKb("VmHWM:");

  const auto boxes = rt.MessageBoxes();
  // Two boxes: the update was put in place (all checks passed), then the start failed.
  const bool checked = boxes.size() == 2;
  std::printf("update of %llu MB: %s, %.2f s\n", static_cast<unsigned long long>(kSize >> 20),
              checked ? "downloaded, verified, put in place, put back" : "NOT VERIFIED", seconds);
  std::printf("peak resident: %ld KB before, %ld KB after (%+ld KB)\n", before, after,
              after - before);
  curl_global_cleanup();
  return checked ? 0 : 1;
}
