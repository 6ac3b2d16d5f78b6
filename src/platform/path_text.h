#pragma once
// Paths named in UTF-8 text (the command line, messages). On Windows a path is UTF-16, and
// std::filesystem would read a narrow string in the ANSI code page, so the conversion goes
// through here; on POSIX the bytes are the path.
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::platform {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace quorvel::platform
