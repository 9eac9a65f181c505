#!/usr/bin/env bash
# Builds what the macOS build needs and macOS lacks, static, from Debian 12's source packages
# (scripts/debian-sources.sh), into <build folder>/prefix: libpng, libjpeg-turbo, PortAudio,
# GoogleTest and JUCE's CMake package. zlib is the system's own. A library whose stamp is in the
# prefix is not built again. Then, on the Mac:
#
#   cmake -S . -B build-mac/app -DCMAKE_PREFIX_PATH=$PWD/build-mac/prefix -DPORTAUDIO_ROOT=$PWD/build-mac/prefix
#
# Usage: scripts/macos-deps.sh      (BUILD_DIR=... moves the build folder, default build-mac; JOBS=n)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-mac}"
prefix="$build/prefix"
sources="$build/sources"
jobs="${JOBS:-$(sysctl -n hw.ncpu 2>/dev/null || nproc)}"
# The same oldest macOS as the program's (CMakeLists.txt), or the linker warns for each library.
target="${MACOSX_DEPLOYMENT_TARGET:-11.0}"

mkdir -p "$prefix"

needed=""
for lib in libpng1.6 libjpeg-turbo portaudio19 googletest juce; do
  [ -e "$prefix/.$lib" ] || needed="$needed $lib"
done
[ -z "$needed" ] && { echo "== All libraries are in $prefix"; exit 0; }
# shellcheck disable=SC2086   # one word per package
"$root/scripts/debian-sources.sh" "$sources" $needed

cmake_lib() {   # cmake_lib <name> <cmake options...>: configure, build and install one library
  local name="$1"
  shift
  cmake -S "$sources/$name" -B "$build/deps/$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_OSX_DEPLOYMENT_TARGET="$target" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" "$@" >/dev/null
  cmake --build "$build/deps/$name" -j "$jobs" >/dev/null
  cmake --install "$build/deps/$name" >/dev/null
}

if [ ! -e "$prefix/.libpng1.6" ]; then
  echo "== libpng"
  # NEON off: on arm64 the default asks for a run-time check that exists only for Linux.
  cmake_lib libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_FRAMEWORK=OFF -DPNG_ARM_NEON=off
  touch "$prefix/.libpng1.6"
fi

if [ ! -e "$prefix/.libjpeg-turbo" ]; then
  echo "== libjpeg-turbo"
  # No SIMD: it needs nasm, and decoding the artwork is not where the time goes.
  cmake_lib libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
  # JUCE reads libjpeg's internals (it defines JPEG_INTERNALS); Debian's own package installs it too.
  cp "$sources/libjpeg-turbo/jpegint.h" "$prefix/include/"
  touch "$prefix/.libjpeg-turbo"
fi

if [ ! -e "$prefix/.portaudio19" ]; then
  echo "== PortAudio"
  # Its CMake build: the autotools one wants the SDKs of macOS 10.5 to 10.12 and builds with
  # -Werror. 19.6.0's CMake installs only the shared library, so the static one is copied, under
  # the plain name that cmake/Dependencies.cmake looks for first.
  cmake -S "$sources/portaudio19" -B "$build/deps/portaudio19" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_OSX_DEPLOYMENT_TARGET="$target" >/dev/null
  cmake --build "$build/deps/portaudio19" --target portaudio_static -j "$jobs" >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$build/deps/portaudio19/libportaudio_static.a" "$prefix/lib/libportaudio.a"
  cp "$sources/portaudio19/include/portaudio.h" "$sources/portaudio19/include/pa_mac_core.h" "$prefix/include/"
  touch "$prefix/.portaudio19"
fi

if [ ! -e "$prefix/.googletest" ]; then
  echo "== GoogleTest"
  cmake_lib googletest -DBUILD_SHARED_LIBS=OFF
  touch "$prefix/.googletest"
fi

if [ ! -e "$prefix/.juce" ]; then
  echo "== JUCE"
  # Debian's JUCE carries no zlib, libpng or libjpeg (its patches turn the bundled copies off).
  # JUCE builds its helper juceaide while configuring, passing on only these flags: they point it
  # at the static libraries above (Apple's linker takes archives in any order). The program links
  # them through cmake/Dependencies.cmake.
  cmake_lib juce -DJUCE_BUILD_EXTRAS=OFF -DJUCE_BUILD_EXAMPLES=OFF \
    -DCMAKE_CXX_FLAGS="-I$prefix/include" -DCMAKE_C_FLAGS="-I$prefix/include" \
    -DCMAKE_EXE_LINKER_FLAGS="-L$prefix/lib -lpng16 -ljpeg"
  touch "$prefix/.juce"
fi

echo "== Libraries in $prefix"
