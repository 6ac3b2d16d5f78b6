// Stands in for a downloaded new version: started without arguments, it leaves a mark beside
// itself so the test can see that it ran, and from where.
#include <filesystem>
#include <fstream>

int main() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return 1;
  std::ofstream(self.parent_path() / "mark") << "ran as " << self.filename().string() << "\n";
  return 0;
}
