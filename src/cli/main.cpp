// quorvel-push: the link push from the command line, for servers and cron.
#include <curl/curl.h>
#include <libxml/parser.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "cli/cli_run.h"
#include "net/ca_certificates.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);  // once, before anything else
  xmlInitParser();

  const std::filesystem::path self = quorvel::platform::ExecutablePath();
  std::error_code ec;
  quorvel::cli::CliContext context{
      .in = std::cin,
      .out = std::cout,
      .err = std::cerr,
      .errIsTerminal = isatty(STDERR_FILENO) == 1,
      .executableDir = self.empty() ? std::filesystem::current_path(ec) : self.parent_path(),
      .environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): one thread
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
      },
      .now =
          [] {
            return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
          },
      .sleep = [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); },
  };
  // A static build carries no CA path of its own: trust what this system keeps.
  quorvel::UseCaCertificates(quorvel::FindCaCertificates(context.environment),
                             [] { std::cerr << quorvel::MissingCaCertificatesMessage() << '\n'; });
  std::ios::sync_with_stdio(false);
  const int code = quorvel::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), context);
  std::cout.flush();
  xmlCleanupParser();
  curl_global_cleanup();
  return code;
}
