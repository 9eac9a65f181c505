# Cross-compiles for 64-bit Windows with Debian's mingw-w64.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/MingwToolchain.cmake -DQUARVEL_WINDOWS_PREFIX=<libraries> ...
# scripts/build-windows.sh builds the libraries into such a prefix and passes both.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUARVEL_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix thread model: the win32 one has no std::thread.
set(CMAKE_C_COMPILER ${QUARVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUARVEL_MINGW_TRIPLE}-windres)

# Try-compiles see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUARVEL_WINDOWS_PREFIX)

# Libraries and headers only from mingw's own root and the prefix, never the host's; programs
# (and JUCE's CMake package, which is host tooling plus module sources) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${QUARVEL_MINGW_TRIPLE} ${QUARVEL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Tests run under wine. Debian keeps wine64 off PATH.
find_program(QUARVEL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUARVEL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARVEL_WINE64})
endif()
