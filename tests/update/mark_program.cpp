// Stands in for a downloaded new version: started without arguments, it leaves a mark beside
// itself so the test can see that it ran, and from where. The mark appears whole (written aside,
// then renamed), so a test that sees it never reads it half written.
#include <filesystem>
#include <fstream>

int main() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return 1;
  const std::filesystem::path part = self.parent_path() / "mark.part";
  std::ofstream(part) << "ran as " << self.filename().string() << "\n";
  std::filesystem::rename(part, self.parent_path() / "mark", ec);
  return ec ? 1 : 0;
}
