# Compiles through ccache when it is there (scripts/install-deps installs it). Its store sits in
# the same cache folder as the libraries built from Debian's sources, and paths are taken relative
# to the source folder, so a fresh clone, another worktree or another build directory compiles
# only what changed. QUORVEL_CCACHE=OFF (or a launcher of one's own) turns it off.
option(QUORVEL_CCACHE "Compile through ccache when it is installed" ON)
if(QUORVEL_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(QUORVEL_CCACHE_PROGRAM ccache)
  if(QUORVEL_CCACHE_PROGRAM)
    if(DEFINED ENV{CCACHE_DIR})
      set(_ccache_dir "$ENV{CCACHE_DIR}")
    elseif(DEFINED ENV{XDG_CACHE_HOME})
      set(_ccache_dir "$ENV{XDG_CACHE_HOME}/quorvel/ccache")
    else()
      set(_ccache_dir "$ENV{HOME}/.cache/quorvel/ccache")
    endif()
    # NOHASHDIR: the build directory's own path stays out of the key (debug info then names the
    # first directory that compiled an object, which nothing here relies on).
    set(CMAKE_CXX_COMPILER_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_DIR=${_ccache_dir};CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;CCACHE_MAXSIZE=12G;${QUORVEL_CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endif()
