# Writes what cmake/MacBundle.cmake puts into the bundle, for check_platform_files.py to read:
#   cmake -DOUT=<folder> -DEXECUTABLE=<name> -DVERSION=<x.y.z> [-DCMAKE_OSX_DEPLOYMENT_TARGET=<v>] -P write_macos_files.cmake
# <folder>/Info.plist: the configured template; <folder>/bundle.txt: the icon's name and the
# iconset's entries, one "name=size" a line.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/MacBundle.cmake)
quarvel_macos_info_plist(${OUT}/Info.plist ${EXECUTABLE} ${VERSION})
string(REPLACE ";" "\n" entries "${QUARVEL_MACOS_ICONSET}")
file(WRITE ${OUT}/bundle.txt "icon=${QUARVEL_MACOS_ICON}\n${entries}\n")
