// Only in the fully static quorvel-push. glibc's iconv carries few charsets of its own and loads
// the rest as gconv modules from the system, and the system's modules are built for its own C
// library, not the one linked in here: on another distribution loading them crashes or worse.
// libxml2 asks iconv first for a document's charset and falls back to ICU, which is linked in
// whole; so iconv here knows no charset at all.
#include <iconv.h>

#include <cerrno>
#include <cstddef>

extern "C" {

iconv_t iconv_open(const char* /*toCode*/, const char* /*fromCode*/) {
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

std::size_t iconv(iconv_t /*cd*/, char** /*in*/, std::size_t* /*inLeft*/, char** /*out*/,
                  std::size_t* /*outLeft*/) {
  errno = EBADF;
  return static_cast<std::size_t>(-1);
}

int iconv_close(iconv_t /*cd*/) { return 0; }

}  // extern "C"
