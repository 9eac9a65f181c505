#!/usr/bin/env bash
# Cross-builds TamselSpeakers.exe for 64-bit Windows with mingw-w64, as one self-contained GUI
# executable (nothing but Windows' own DLLs beside it).
#
# Usage: scripts/build-windows.sh        (BUILD_DIR=... moves the build folder, default build-win;
#                                         QUARVEL_BUILD_TESTS=ON builds the tests too;
#                                         QUARVEL_PACKAGE=1 makes the installer, packages/*.exe)
#
# Debian ships no mingw build of libpng, libjpeg, PortAudio or GoogleTest. They are built here,
# static, from Debian's own source packages into <build folder>/prefix, once: a library whose
# stamp is there is not built again. The source packages come through a private source list made
# from this machine's own package sources, so the machine's apt set-up is left as it is.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-win}"
prefix="$build/prefix"
sources="$build/sources"
jobs="${JOBS:-$(nproc)}"
triple=x86_64-w64-mingw32
toolchain="$root/cmake/MingwToolchain.cmake"

"$root/scripts/install-deps.sh" build
"$root/scripts/install-deps.sh" windows

mkdir -p "$prefix" "$sources"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"

# --- Debian's source packages, through a private list of deb-src lines.
fetch_sources() {
  local apt="$sources/apt"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  # deb822 files: the same entries with Types: deb-src; one-line lists: deb -> deb-src.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed -E 's/^Types:[[:space:]]*deb$/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
  done
  : >"$apt/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$f" >>"$apt/sources.list"
  done
  apt_opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
            -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
  apt-get "${apt_opts[@]}" -qq update
  # The newest source first; where a mirror lacks it (seen: security updates' sources), the
  # release's own.
  local codename pkg
  codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  for pkg in "$@"; do
    (cd "$sources" && { apt-get "${apt_opts[@]}" -qq source "$pkg" >/dev/null 2>&1 ||
                        apt-get "${apt_opts[@]}" -qq source "$pkg/$codename" >/dev/null; })
  done
}

needed=()
[ -e "$prefix/.libpng" ] || needed+=(libpng1.6)
[ -e "$prefix/.libjpeg" ] || needed+=(libjpeg-turbo)
[ -e "$prefix/.portaudio" ] && [ -e "$prefix/include/pa_win_waveformat.h" ] || { rm -f "$prefix/.portaudio"; needed+=(portaudio19); }
if [ ${#needed[@]} -gt 0 ]; then
  echo "== Fetching Debian sources: ${needed[*]}"
  fetch_sources "${needed[@]}"
fi
srcdir() { find "$sources" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | sort | tail -n 1; }

cmake_lib() {   # <name> <source dir> <cmake options...>
  local name="$1" src="$2"
  shift 2
  cmake -S "$src" -B "$build/deps/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUARVEL_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
  cmake --build "$build/deps/$name" -j "$jobs" >/dev/null
  cmake --install "$build/deps/$name" >/dev/null
}

zlib=/usr/$triple/lib/libz.a   # static: the import library would need zlib1.dll beside the program

if [ ! -e "$prefix/.libpng" ]; then
  echo "== libpng"
  cmake_lib libpng "$(srcdir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$zlib" -DZLIB_INCLUDE_DIR=/usr/$triple/include
  touch "$prefix/.libpng"
fi

if [ ! -e "$prefix/.libjpeg" ]; then
  echo "== libjpeg-turbo"
  src="$(srcdir libjpeg-turbo)"
  # No SIMD: it needs nasm, and decoding the artwork is not where the time goes.
  cmake_lib libjpeg "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
  # JUCE reads libjpeg's internals (it defines JPEG_INTERNALS); Debian's own package installs it too.
  cp "$src/jpegint.h" "$prefix/include/"
  # JUCE includes jpeglib.h inside a namespace of its own, after <windows.h>, and then names
  # jpeglibNamespace::boolean. jconfig.h leaves the typedef out when <windows.h> came first, so
  # the installed copy keeps it always: the same type as Windows' own boolean.
  sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* always, see scripts/build-windows.sh */|' "$prefix/include/jconfig.h"
  touch "$prefix/.libjpeg"
fi

if [ ! -e "$prefix/.portaudio" ]; then
  echo "== PortAudio"
  # Its autotools build, not its CMake one: 19.6.0's CMake offers DirectSound only with a DirectX
  # SDK and turns WASAPI off outside MSVC, while autotools builds DirectSound against mingw's own
  # headers. WASAPI does not compile against today's mingw-w64 headers in either (unknown
  # AVRT_PRIORITY, IAudioClient, ...); ASIO needs a vendor SDK. So: MME, DirectSound and WDM-KS.
  rm -rf "$build/deps/portaudio"
  mkdir -p "$build/deps"
  cp -a "$(srcdir portaudio19)" "$build/deps/portaudio"
  (cd "$build/deps/portaudio" &&
   CC="ccache $triple-gcc-posix" ./configure --host=$triple --with-winapi=wmme,directx,wdmks \
     --with-dxdir=/usr/$triple --enable-static --disable-shared --prefix="$prefix" >/dev/null &&
   make -j "$jobs" >/dev/null && make install >/dev/null)
  # The driver sets MME's host buffers; autotools installs only portaudio.h.
  cp "$build/deps/portaudio/include/pa_win_wmme.h" "$build/deps/portaudio/include/pa_win_waveformat.h" "$prefix/include/"
  touch "$prefix/.portaudio"
fi

if [ ! -e "$prefix/.googletest" ]; then
  echo "== GoogleTest"
  cmake_lib googletest /usr/src/googletest -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
  touch "$prefix/.googletest"
fi

echo "== TamselSpeakers.exe"
juce_dir="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$' | head -n 1)")"
cmake -S "$root" -B "$build/app" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUARVEL_WINDOWS_PREFIX="$prefix" -DJUCE_DIR="$juce_dir" \
  -DPORTAUDIO_ROOT="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
  -DQUARVEL_BUILD_TESTS="${QUARVEL_BUILD_TESTS:-OFF}" -DQUARVEL_BUILD_BENCH=OFF
cmake --build "$build/app" -j "$jobs"
echo "== Built $build/app/TamselSpeakers.exe"

# The installer is made from a build without the tests (a test build carries the fault switches);
# beside a test build it costs little, the compiler cache has nearly every object.
if [ "${QUARVEL_PACKAGE:-0}" != "0" ]; then
  release="$build/app"
  if [ "${QUARVEL_BUILD_TESTS:-OFF}" != "OFF" ]; then
    release="$build/release"
    cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQUARVEL_WINDOWS_PREFIX="$prefix" -DJUCE_DIR="$juce_dir" \
      -DPORTAUDIO_ROOT="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
      -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_BUILD_BENCH=OFF
    cmake --build "$release" -j "$jobs" --target TamselSpeakers
  fi
  (cd "$release" && cpack -G NSIS >/dev/null)
  echo "== Installer: $(ls "$release"/packages/*.exe)"
fi
