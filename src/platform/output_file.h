#pragma once
// A file written from the start as data arrives (a download's target), on the system's own calls.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorvel::platform {

class OutputFile {
 public:
  // Creates `path` or empties the file there. A link put at the path is not followed, and a pipe
  // without reader there gives an error instead of blocking. A broken pipe later is a write
  // error, never a signal that ends the process.
  static std::unique_ptr<OutputFile> Create(const std::filesystem::path& path, std::string& error);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Write(std::string_view data, std::string& error);
  // Removes the file this object created, unless something else has taken its name meanwhile.
  void RemoveIfStillOurs();
  // Closes now; false (with `error`) when the close reports a late write error.
  bool Close(std::string& error);

 private:
  struct Impl;
  explicit OutputFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvel::platform
