// Stands in for a downloaded new version: started without arguments, it leaves a mark beside
// itself so the test can see that it ran, and from where. The mark appears whole (written aside,
// then renamed), so a test that sees it never reads it half written.
#include <filesystem>
#include <fstream>
#include <string>

#if defined(_WIN32)
std::filesystem::path Self() {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return buffer;
}
#else
std::filesystem::path Self() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec);
}
#endif

int main() {
  const std::filesystem::path self = Self();
  if (self.empty()) return 1;
  const std::filesystem::path part = self.parent_path() / "mark.part";
  std::ofstream(part, std::ios::binary) << "ran as " << self.filename().string() << "\n";
  std::error_code ec;
  std::filesystem::rename(part, self.parent_path() / "mark", ec);
  return ec ? 1 : 0;
}
