# The platform's usual hardening for everything built here: stack protector, fortified libc calls,
# position-independent code linked as a PIE, and full RELRO (relocations resolved at start, then
# read-only). Applied directory-wide, so the static libraries linked into the program (and Qt's
# generated resource objects) are position-independent too.
option(QUORVEL_HARDENING "Build with stack protector, _FORTIFY_SOURCE, PIE and full RELRO" ON)

if(QUORVEL_HARDENING AND WIN32)
  # PE executables: stack protector (libssp linked statically), ASLR and DEP.
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(-fstack-protector-strong LINKER:--dynamicbase,--nxcompat)
elseif(QUORVEL_HARDENING)
  include(CheckPIESupported)
  check_pie_supported(OUTPUT_VARIABLE _pie_output LANGUAGES CXX)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(WARNING "The linker cannot make a PIE: ${_pie_output}")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # _FORTIFY_SOURCE needs optimisation (glibc warns without it) and stays out of sanitizer builds,
  # whose interceptors the fortified variants would bypass.
  if(NOT QUORVEL_SANITIZE AND NOT QUORVEL_BUILD_FUZZERS)
    set(_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
    add_compile_options("$<${_optimised}:-U_FORTIFY_SOURCE>" "$<${_optimised}:-D_FORTIFY_SOURCE=2>")
  endif()
  add_link_options(LINKER:-z,relro,-z,now)
endif()
