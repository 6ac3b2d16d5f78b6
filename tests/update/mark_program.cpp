// Stands in for a downloaded new version: started without arguments, it leaves a mark beside
// itself so the test can see that it ran, and from where. The mark appears whole (written aside,
// then renamed), so a test that sees it never reads it half written.
//
// What it does after the mark is set by the file "mark-mode" beside it:
//   (none)   says that it runs, as the program does once its window is up, and ends
//   "die"    ends at once without saying so, with exit code 0: a program that dies at start
//   "linger" says nothing and runs until the file "mark-stop" appears (at most a minute), then
//            leaves "mark-lingered": a program that hangs, or knows nothing of the hand-over
//   "fail"   says nothing, runs a little while and ends with exit code 1
//   "tell"   writes into "mark-watched" whether a starter watches it, then says that it runs
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/process.h"

namespace {

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main() {
  const std::filesystem::path self = quorvel::platform::ExecutablePath();
  if (self.empty()) return 1;
  const std::filesystem::path dir = self.parent_path();
  const std::string mode = FileText(dir / "mark-mode");
  const std::filesystem::path part = dir / "mark.part";
  std::ofstream(part, std::ios::binary) << "ran as " << self.filename().string() << "\n";
  std::error_code ec;
  std::filesystem::rename(part, dir / "mark", ec);
  if (ec) return 1;
  if (mode == "die") return 0;
  if (mode == "tell") {
    std::ofstream(dir / "mark-watched", std::ios::binary)
        << (quorvel::platform::WatchedByItsStarter() ? "watched" : "not watched");
  }
  if (mode == "linger") {
    for (int i = 0; i < 3000 && !std::filesystem::exists(dir / "mark-stop"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ofstream(dir / "mark-lingered", std::ios::binary) << "";
    return 0;
  }
  if (mode == "fail") {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 1;
  }
  quorvel::platform::ReportRunning();
  return 0;
}
