# The macOS application bundle: TamselSpeakers.app with its Info.plist and an icon made by the
# build from the drawn PNGs (iconutil exists only on macOS, so no .icns is kept in the sources).
# Only functions and settings: tests/packaging includes it in script mode to check its output.

set(QUARVEL_MACOS_BUNDLE_NAME "VESSIK Quarvel")
set(QUARVEL_MACOS_BUNDLE_ID "com.vessik.quarvel")
set(QUARVEL_MACOS_ICON "Quarvel.icns")
# Apple silicon's first macOS; the root CMakeLists.txt builds for it unless told otherwise.
set(QUARVEL_MACOS_MIN_SYSTEM_DEFAULT "11.0")

# The .iconset that iconutil expects: <name in the set>=<size of the drawn picture>. A "@2x"
# entry is the double-density picture of the size before it.
set(QUARVEL_MACOS_ICONSET
  icon_16x16=16   icon_16x16@2x=32
  icon_32x32=32   icon_32x32@2x=64
  icon_128x128=128 icon_128x128@2x=256
  icon_256x256=256 icon_256x256@2x=512
  icon_512x512=512 icon_512x512@2x=1024)

# quarvel_macos_info_plist(<output file> <executable name> <version>)
function(quarvel_macos_info_plist out executable version)
  set(QUARVEL_PLIST_EXECUTABLE "${executable}")
  set(QUARVEL_PLIST_VERSION "${version}")
  set(QUARVEL_PLIST_MIN_SYSTEM "${CMAKE_OSX_DEPLOYMENT_TARGET}")
  if(NOT QUARVEL_PLIST_MIN_SYSTEM)
    set(QUARVEL_PLIST_MIN_SYSTEM "${QUARVEL_MACOS_MIN_SYSTEM_DEFAULT}")
  endif()
  get_filename_component(here "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.." ABSOLUTE)
  configure_file("${here}/resources/packaging/macos/Info.plist.in" "${out}" @ONLY)
endfunction()

# quarvel_macos_bundle(<target>): makes the program target an .app bundle.
function(quarvel_macos_bundle target)
  set(drawn "${PROJECT_SOURCE_DIR}/resources/packaging/icons")
  set(iconset "${CMAKE_CURRENT_BINARY_DIR}/Quarvel.iconset")
  set(icns "${CMAKE_CURRENT_BINARY_DIR}/${QUARVEL_MACOS_ICON}")
  set(copies "")
  set(pictures "")
  foreach(entry IN LISTS QUARVEL_MACOS_ICONSET)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 size)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy "${drawn}/quarvel_${size}.png" "${iconset}/${name}.png")
    list(APPEND pictures "${drawn}/quarvel_${size}.png")
  endforeach()
  list(REMOVE_DUPLICATES pictures)
  add_custom_command(OUTPUT "${icns}"
    # Afresh each time: iconutil takes every file in the folder, a stale one too.
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${iconset}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${iconset}"
    ${copies}
    COMMAND iconutil -c icns -o "${icns}" "${iconset}"
    DEPENDS ${pictures}
    COMMENT "Making ${QUARVEL_MACOS_ICON} from the drawn icons"
    VERBATIM)
  # A source of the bundle: built with it and copied into Contents/Resources.
  target_sources(${target} PRIVATE "${icns}")
  set_source_files_properties("${icns}" PROPERTIES MACOSX_PACKAGE_LOCATION Resources)

  # Configured here rather than by CMake's own bundle template, whose keys are fixed: ours
  # carries the microphone's usage text and the oldest macOS.
  set(plist "${CMAKE_CURRENT_BINARY_DIR}/${target}-Info.plist")
  quarvel_macos_info_plist("${plist}" ${target} ${PROJECT_VERSION})
  set_target_properties(${target} PROPERTIES
    MACOSX_BUNDLE ON
    MACOSX_BUNDLE_INFO_PLIST "${plist}")
endfunction()
