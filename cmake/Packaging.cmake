if(WIN32)
  # The Windows program: quorvel-<version>-win32.zip with quorvel.exe and quorvel-push.exe (the
  # same push from a command prompt or Task Scheduler), the guide for Windows (an
  # ASCII name: the zip tools of older Windows read names in the local code page) with its picture
  # (scripts/windows-guide-pictures), and the user guide.
  if(TARGET quorvel)
    install(TARGETS quorvel RUNTIME DESTINATION .)
  endif()
  install(TARGETS quorvel-push RUNTIME DESTINATION .)
  install(FILES docs/windows/windows-guide.html docs/windows/windows-main-window.png
          DESTINATION doc)
  install(FILES docs/USER-GUIDE.md docs/main-window.png docs/run-window.png docs/report.png
          DESTINATION doc)
  set(CPACK_PACKAGE_NAME quorvel)
  set(CPACK_PACKAGE_VENDOR Quorvel)
  set(CPACK_PACKAGE_FILE_NAME "quorvel-${PROJECT_VERSION}-win32")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/dist")
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

if(QUORVEL_STATIC_CLI)
  # quorvel-push-<version>-linux-<arch>.tar.gz: the static program, its part of the user guide
  # and the systemd examples. The archive names are fixed: users' scripts download them.
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(_arch arm64)
  else()
    set(_arch ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  # The command-line section of the user guide (from its "## 10." heading to the next section).
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/USER-GUIDE.md)
  file(READ docs/USER-GUIDE.md _guide)
  string(FIND "${_guide}" "\n## 10. " _from)
  if(_from LESS 0)
    message(FATAL_ERROR "docs/USER-GUIDE.md has no section 10 (quorvel-push)")
  endif()
  math(EXPR _from "${_from} + 1")
  string(SUBSTRING "${_guide}" ${_from} -1 _section)
  string(FIND "${_section}" "\n## " _to)
  if(_to GREATER 0)
    string(SUBSTRING "${_section}" 0 ${_to} _section)
  endif()
  file(WRITE ${PROJECT_BINARY_DIR}/doc/quorvel-push.md "${_section}")
  install(TARGETS quorvel-push RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/doc/quorvel-push.md docs/report.png DESTINATION doc)
  install(FILES packaging/quorvel-push.service packaging/quorvel-push.timer DESTINATION examples)
  set(CPACK_PACKAGE_NAME quorvel-push)
  set(CPACK_PACKAGE_VENDOR Quorvel)
  set(CPACK_PACKAGE_FILE_NAME "quorvel-push-${PROJECT_VERSION}-linux-${_arch}")
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/dist")
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

# `cmake --install` lays out one self-contained folder that runs from wherever it is put:
#
#   quorvel                  the program (info.ini is read and written beside it)
#   quorvel-push             the same job from the command line (reads the same info.ini)
#   quorvel.desktop          desktop entry (Exec and Icon by name)
#   quorvel.svg              the icon
#   install-desktop-entry    adds the entry to the user's application menu, pointing into the folder
#   doc/USER-GUIDE.md        the user guide (Chinese) and its screenshots
#   examples/                a systemd service and timer for a nightly quorvel-push
#
# The programs link only system libraries (Qt, libcurl, ICU, PCRE2; libxml2, zlib, SQLite); ours are static, so the
# installed executables carry no RPATH. CPack packs the folder as quorvel-<version>-linux-<arch>.tar.gz.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/opt/quorvel" CACHE PATH "Folder the program is installed into" FORCE)
endif()

install(TARGETS quorvel quorvel-push RUNTIME DESTINATION .)
install(FILES packaging/quorvel.desktop packaging/quorvel.svg DESTINATION .)
install(PROGRAMS packaging/install-desktop-entry DESTINATION .)
install(FILES docs/USER-GUIDE.md docs/main-window.png docs/run-window.png docs/report.png
          DESTINATION doc)
install(FILES packaging/quorvel-push.service packaging/quorvel-push.timer DESTINATION examples)

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR Quorvel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Collects the links of a web page and submits them to Baidu")
set(CPACK_PACKAGE_FILE_NAME "quorvel-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/dist")
set(CPACK_STRIP_FILES ON)
include(CPack)
