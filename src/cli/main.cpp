// quorvel-push: the link push from the command line, for servers and cron.
#include <curl/curl.h>
#include <libxml/parser.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>

#include "cli/cli_run.h"
#include "cli/stop_signals.h"
#include "net/ca_certificates.h"
#include "platform/process.h"

#ifdef _WIN32
// <windows.h> comes first in every Windows file (platform/win32/windows_api.h).
#include "cli/console_output.h"
#include "text/utf8.h"
#else
#include <unistd.h>
#endif

namespace {

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The language of the messages: the locale's variables, or on Windows the user's display
// language.
quorvel::cli::Language UserLanguage(
    const std::function<std::optional<std::string>(const char*)>& environment) {
#ifdef _WIN32
  (void)environment;
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE
             ? quorvel::cli::Language::Chinese
             : quorvel::cli::Language::English;
#else
  return quorvel::cli::LanguageFromLocale(environment);
#endif
}

// A warning that may come before the run's log has its first line (the first https request is
// a sitemap's, read before the links can be counted): held until that line is written. Any
// thread may warn.
class HeldWarnings {
 public:
  void Warn(const std::string& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (begun_) {
      std::cerr << text << '\n';
    } else {
      held_ += text + '\n';
    }
  }
  void Begin() {
    const std::lock_guard<std::mutex> lock(mutex_);
    begun_ = true;
    std::cerr << held_;
    held_.clear();
  }

 private:
  std::mutex mutex_;
  bool begun_ = false;
  std::string held_;
};

// Arguments and environment values reach the program as UTF-8.
int Run(const std::vector<std::string>& args, bool errIsTerminal,
        const std::function<std::optional<std::string>(const char*)>& environment,
        std::function<void()> dataOutput = {}) {
  // Before any other thread starts. Static: a console handler's thread may still look at it
  // while the program ends.
  static quorvel::cli::RunStop stop;
  static HeldWarnings warnings;
  const quorvel::cli::StopSignals signals(stop);
  curl_global_init(CURL_GLOBAL_DEFAULT);  // once, before anything else
  xmlInitParser();
  const std::filesystem::path self = quorvel::platform::ExecutablePath();
  std::error_code ec;
  quorvel::cli::CliContext context{
      .in = std::cin,
      .out = std::cout,
      .err = std::cerr,
      .errIsTerminal = errIsTerminal,
      .executableDir = self.empty() ? std::filesystem::current_path(ec) : self.parent_path(),
      .environment = environment,
      .now = Now,
      // A retry's wait ends early when the run is told to stop.
      .sleep = [](std::chrono::milliseconds wait) { stop.SleepFor(wait); },
      .stop = &stop,
      .language = UserLanguage(environment),
      .logBegun = [] { warnings.Begin(); },
      .dataOutput = std::move(dataOutput),
  };
#ifndef _WIN32
  // A static build carries no CA path of its own: trust what this system keeps. (Windows asks
  // its own certificate store through Schannel.)
  quorvel::UseCaCertificates(quorvel::FindCaCertificates(context.environment),
                             [] { warnings.Warn(quorvel::MissingCaCertificatesMessage()); });
#endif
  const int code = quorvel::cli::RunCli(args, context);
  warnings.Begin();  // a run that ended before its first line still says what it met
  std::cout.flush();
  std::cerr.flush();
  xmlCleanupParser();
  curl_global_cleanup();
  return code;
}

}  // namespace

#ifdef _WIN32
// Windows hands the command line and the environment over as UTF-16; they become UTF-8 here, the
// one place, and the console gets UTF-16 back.
int wmain(int argc, wchar_t** argv) {
  std::ios::sync_with_stdio(false);
  const auto bufferFor = [codePage = quorvel::cli::RedirectedOutputCodePage()](DWORD which) {
    HANDLE handle = GetStdHandle(which);
    std::unique_ptr<std::streambuf> buffer = quorvel::cli::ConsoleBufferFor(handle);
    return buffer ? std::move(buffer) : quorvel::cli::CodePageBufferFor(handle, codePage);
  };
  const std::unique_ptr<std::streambuf> out = bufferFor(STD_OUTPUT_HANDLE);
  const std::unique_ptr<std::streambuf> err = bufferFor(STD_ERROR_HANDLE);
  std::streambuf* const oldOut = out ? std::cout.rdbuf(out.get()) : nullptr;
  std::streambuf* const oldErr = err ? std::cerr.rdbuf(err.get()) : nullptr;
  DWORD mode = 0;
  const bool outIsConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  const bool errIsConsole = GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
  const auto utf8 = [](const wchar_t* wide) {
    return quorvel::Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide), std::wcslen(wide)));
  };
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8(argv[i]));
  const int code = Run(
      std::move(args), errIsConsole,
      [&utf8](const char* name) -> std::optional<std::string> {
        const std::u16string wideName = quorvel::Utf8ToUtf16(name);
        // NOLINTNEXTLINE(concurrency-mt-unsafe): read on one thread
        const wchar_t* value = _wgetenv(reinterpret_cast<const wchar_t*>(wideName.c_str()));
        return value != nullptr ? std::optional<std::string>(utf8(value)) : std::nullopt;
      },
      // A redirected output given a machine format gets its UTF-8 bytes as they are.
      [&] {
        if (out == nullptr || outIsConsole) return;
        std::cout.flush();
        std::cout.rdbuf(oldOut);
      });
  if (oldOut != nullptr) std::cout.rdbuf(oldOut);
  if (oldErr != nullptr) std::cerr.rdbuf(oldErr);
  return code;
}
#else
int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  return Run(std::vector<std::string>(argv + 1, argv + argc), isatty(STDERR_FILENO) == 1,
             [](const char* name) -> std::optional<std::string> {
               const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): one thread
               return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
             });
}
#endif
