# One INTERFACE target carries the language standard and the warning flags for every target.
add_library(quorvel_options INTERFACE)
target_compile_features(quorvel_options INTERFACE cxx_std_20)
target_compile_options(quorvel_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough
  # Options structs are filled with designated initialisers that name only what differs.
  -Wno-missing-field-initializers
  # GCC 12 at -O3 reports std::string concatenations as overlapping copies (GCC bug 105651).
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>
  $<$<BOOL:${QUORVEL_WERROR}>:-Werror>)

# Sanitizer builds: QUORVEL_SANITIZE=address;undefined or thread.
set(QUORVEL_SANITIZE "" CACHE STRING "Sanitizers to build with (address;undefined or thread)")
if(QUORVEL_SANITIZE)
  list(JOIN QUORVEL_SANITIZE "," _san)
  add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_san})
endif()

if(WIN32)
  # Windows 7 is the oldest system the program runs on. <windows.h> comes first in every file, its
  # name macros undone (windows_api.h): a header such as curl.h that brings it in later would
  # otherwise rename DeleteFile, MessageBox, … in some files and not in others.
  target_compile_definitions(quorvel_options INTERFACE _WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE
                                                       _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  target_compile_options(quorvel_options INTERFACE
    "SHELL:-include ${PROJECT_SOURCE_DIR}/src/platform/win32/windows_api.h")
endif()
