# Third-party libraries. On Debian they come from packages; elsewhere point CMake at them:
#   -DCMAKE_PREFIX_PATH=<JUCE install prefix>   (or -DJUCE_DIR=<prefix>/lib/cmake/JUCE-x.y.z)
#   -DPORTAUDIO_ROOT=<PortAudio install prefix>  (when there is no pkg-config)

find_package(Threads REQUIRED)

# --- PortAudio: pkg-config where it exists, a plain search otherwise (macOS/Windows builds).
# Cross-compiling, pkg-config would answer with the host's library.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND NOT CMAKE_CROSSCOMPILING AND NOT PORTAUDIO_ROOT)
  pkg_check_modules(PORTAUDIO QUIET IMPORTED_TARGET portaudio-2.0)
endif()
if(TARGET PkgConfig::PORTAUDIO)
  add_library(quarvel::portaudio ALIAS PkgConfig::PORTAUDIO)
else()
  find_path(PORTAUDIO_INCLUDE_DIR portaudio.h HINTS ${PORTAUDIO_ROOT} PATH_SUFFIXES include REQUIRED)
  find_library(PORTAUDIO_LIBRARY NAMES portaudio portaudio_x64 portaudio_static
               HINTS ${PORTAUDIO_ROOT} PATH_SUFFIXES lib REQUIRED)
  add_library(quarvel_portaudio INTERFACE)
  target_include_directories(quarvel_portaudio INTERFACE ${PORTAUDIO_INCLUDE_DIR})
  target_link_libraries(quarvel_portaudio INTERFACE ${PORTAUDIO_LIBRARY})
  # A static PortAudio names none of the system libraries its host APIs use.
  if(WIN32)
    target_link_libraries(quarvel_portaudio INTERFACE winmm ole32 setupapi uuid)
  elseif(APPLE)
    target_link_libraries(quarvel_portaudio INTERFACE
      "-framework CoreAudio" "-framework AudioToolbox" "-framework AudioUnit" "-framework Carbon")
  endif()
  add_library(quarvel::portaudio ALIAS quarvel_portaudio)
endif()

# --- JUCE: compiled once into one static library that the program and the GUI tests share.
# Debian's package only accepts an exact version request, so ask for none.
find_package(JUCE CONFIG REQUIRED)
add_library(juce_modules STATIC)
target_link_libraries(juce_modules
  PRIVATE juce::juce_gui_extra
  PUBLIC  juce::juce_recommended_config_flags)
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  # Debian builds JUCE against the system libpng/libjpeg; without these png_* symbols are missing.
  target_link_libraries(juce_modules PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
elseif(WIN32 OR APPLE)
  # Debian's JUCE carries no copy of zlib, libpng or libjpeg on any platform: the Windows and macOS
  # builds link static builds of libpng and libjpeg (scripts/build-windows.sh, scripts/macos-deps.sh),
  # so no library has to lie beside the program. zlib too on Windows; macOS has its own.
  if(WIN32)
    set(ZLIB_USE_STATIC_LIBS ON)
  endif()
  find_package(ZLIB REQUIRED)
  find_package(PNG REQUIRED)
  find_package(JPEG REQUIRED)
  target_link_libraries(juce_modules PUBLIC PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endif()
target_compile_definitions(juce_modules PUBLIC
  JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0        # no gtk/webkit/curl: the program needs neither
  JUCE_MODAL_LOOPS_PERMITTED=1              # the EQ calculator runs a modal loop
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_STANDALONE_APPLICATION=1
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(juce_modules PRIVATE -Wno-dangling-pointer)   # GCC 12 false positives
endif()
# SYSTEM: our -Wall -Wextra judge our code, not JUCE's headers.
target_include_directories(juce_modules SYSTEM INTERFACE $<TARGET_PROPERTY:juce_modules,INCLUDE_DIRECTORIES>)
target_compile_definitions(juce_modules INTERFACE $<TARGET_PROPERTY:juce_modules,COMPILE_DEFINITIONS>)
target_link_libraries(juce_modules PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
quarvel_leave_unsanitized(juce_modules)

# Google Benchmark (optional): the root adds bench/ when it is found.
find_package(benchmark QUIET)
