# What `cmake --install` lays out, and the installers CPack makes of it:
#   Linux:   cpack -G DEB    a .deb for /usr, with a desktop entry, icons and AppStream metainfo
#   Windows: cpack -G NSIS   an installer with a Start-menu entry and an uninstaller (makensis runs
#                            on Linux too, so the cross-build makes it)
# Package a build without the tests: a test build carries the fault switches.

set(QUARVEL_APP_ID com.vessik.Quarvel)   # names the desktop entry, the icon and the metainfo alike
set(QUARVEL_PACKAGING ${PROJECT_SOURCE_DIR}/resources/packaging)

set(CPACK_PACKAGE_NAME vessik-quarvel)
set(CPACK_PACKAGE_VENDOR VESSIK)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Measure how your room colours your monitor speakers' low end")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "VESSIK Quarvel")
set(CPACK_PACKAGE_CONTACT "VESSIK Quarvel developers" CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)   # the debug information stays in the build folder, not on users' disks

if(WIN32)
  install(TARGETS TamselSpeakers RUNTIME DESTINATION .)
  set(CPACK_GENERATOR NSIS)
  # A cross-build: CPack's default would be a Linux triple in the file name.
  set(CPACK_SYSTEM_NAME win64)
  # A 64-bit installer for the 64-bit program: it needs no 32-bit layer (nor does wine in CI).
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_PACKAGE_NAME "VESSIK Quarvel")
  set(CPACK_NSIS_DISPLAY_NAME "VESSIK Quarvel")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_MUI_ICON ${QUARVEL_PACKAGING}/windows/quarvel.ico)
  set(CPACK_NSIS_MUI_UNIICON ${QUARVEL_PACKAGING}/windows/quarvel.ico)
  set(CPACK_NSIS_INSTALLED_ICON_NAME TamselSpeakers.exe)   # the icon in "Apps & features"
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)       # an update replaces the old version
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  set(CPACK_PACKAGE_EXECUTABLES TamselSpeakers "VESSIK Quarvel")   # the Start-menu entry
  set(CPACK_NSIS_UNINSTALL_NAME "Uninstall VESSIK Quarvel")
elseif(UNIX AND NOT APPLE)
  include(GNUInstallDirs)
  install(TARGETS TamselSpeakers RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${QUARVEL_PACKAGING}/linux/${QUARVEL_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${QUARVEL_PACKAGING}/linux/${QUARVEL_APP_ID}.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/${QUARVEL_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${QUARVEL_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The hicolor theme's sizes; 1024 is drawn for macOS only.
  foreach(size 16 24 32 48 64 128 256 512)
    install(FILES ${QUARVEL_PACKAGING}/icons/quarvel_${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${QUARVEL_APP_ID}.png)
  endforeach()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  # Below the synopsis (the summary above); CPack indents the lines.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
A wizard for owners of a pair of monitor speakers with a rear-panel
low-frequency cut filter: it measures the room with white noise and a
measurement microphone, suggests the filter's setting and checks it.]])
  # The libraries the program links are found by dpkg-shlibdeps. The X11 libraries are not linked
  # but opened by name when the first window shows, and the text needs a font: name them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, fonts-dejavu-core, fontconfig-config")
endif()

include(CPack)
