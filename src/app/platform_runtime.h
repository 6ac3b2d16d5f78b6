#pragma once
// The run-time calls that go straight to the platform layer: the whole Files part (files written
// atomically, moved aside, replaced) and the program's start, folder and name. Added on top of any
// run time `Base`, so that every run time that works on the real disk shares one copy: ShellRuntime
// for both window shells, and the test run time that keeps real files for the update's completion.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "app/runtime.h"
#include "platform/files.h"
#include "platform/process.h"

namespace quorvel {

template <typename Base>
class PlatformRuntime : public Base {
 public:
  using Base::Base;

  platform::FileRead ReadWholeFile(const std::filesystem::path& path) override {
    return platform::ReadWholeFile(path);
  }
  bool WriteFile(const std::filesystem::path& path, const Bytes& bytes) override {
    return platform::WriteFileAtomic(path, bytes);
  }
  bool DeleteFile(const std::filesystem::path& path) override { return platform::DeleteFile(path); }
  bool ReplaceFile(const std::filesystem::path& replacement,
                   const std::filesystem::path& target) override {
    return platform::ReplaceFile(replacement, target);
  }
  void RemoveStaleTemporaries(const std::filesystem::path& path) override {
    platform::RemoveStaleTemporaries(path);
  }
  std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                                 std::string_view suffix) override {
    return platform::MoveAside(path, suffix);
  }
  std::optional<std::filesystem::path> CreateUniqueFile(const std::filesystem::path& directory,
                                                        std::string_view prefix) override {
    return platform::CreateUniqueFile(directory, prefix);
  }
  platform::KeptReplacement ReplaceKeepingOld(const std::filesystem::path& replacement,
                                              const std::filesystem::path& target) override {
    return platform::ReplaceKeepingOld(replacement, target);
  }

  platform::ProgramStart RunProgram(const std::filesystem::path& program,
                                    std::chrono::milliseconds patience) override {
    return platform::StartProgramWatched(program, patience).outcome;
  }
  std::filesystem::path RunDirectory() override { return platform::ExecutablePath().parent_path(); }
  std::filesystem::path ExecutableName() override { return platform::ExecutablePath().filename(); }
};

}  // namespace quorvel
