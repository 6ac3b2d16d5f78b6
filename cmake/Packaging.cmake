if(WIN32)
  # The Windows program: quorvel-<version>-win32.zip with quorvel.exe, the guide for Windows (an
  # ASCII name: the zip tools of older Windows read names in the local code page) with its picture
  # (scripts/windows-guide-pictures), and the user guide.
  if(TARGET quorvel)
    install(TARGETS quorvel RUNTIME DESTINATION .)
  endif()
  install(FILES docs/windows/windows-guide.html docs/windows/windows-main-window.png
          DESTINATION doc)
  install(FILES docs/USER-GUIDE.md docs/main-window.png docs/run-window.png DESTINATION doc)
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
install(FILES docs/USER-GUIDE.md docs/main-window.png docs/run-window.png DESTINATION doc)
install(FILES packaging/quorvel-push.service packaging/quorvel-push.timer DESTINATION examples)

set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VENDOR Quorvel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Collects the links of a web page and submits them to Baidu")
set(CPACK_PACKAGE_FILE_NAME "quorvel-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/dist")
set(CPACK_STRIP_FILES ON)
include(CPack)
