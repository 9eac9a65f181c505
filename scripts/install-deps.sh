#!/usr/bin/env bash
# Installs the Debian packages the program, the tests and the headless rig need.
# Usage: scripts/install-deps.sh [build|test|windows|winesound]   (default: test, a superset of build)
#   build:   what the program alone needs (configured with -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_BUILD_BENCH=OFF)
#   test:    that, plus the test and benchmark libraries, the headless rig, the screenshot tools,
#            clang with its libFuzzer runtime, what makes and checks the .deb, and what checks
#            the macOS and hosted-CI files (tests/packaging)
#   windows: what scripts/build-windows.sh needs besides build: mingw-w64, wine, and the tools that
#            fetch and unpack Debian's source packages of the libraries Debian ships no mingw build of,
#            and NSIS for the installer
#   winesound: ALSA's JACK plug-in, through which wine reaches the loopback card. Kept apart:
#            PortAudio's ALSA host loads and unloads the plug-ins while listing devices, and
#            LeakSanitizer then reports their allocations in modules it cannot name, so the
#            sanitizer suite must run without it (scripts/run-tests.sh installs it for its last
#            stage only, and removes it again)
set -euo pipefail

mode="${1:-test}"
case $mode in
  build|test|windows) ;;
  winesound) ;;
  *) echo "usage: $0 [build|test|windows|winesound]" >&2; exit 2 ;;
esac

build_pkgs=(
  cmake g++ pkg-config ninja-build ccache
  juce-modules-source portaudio19-dev
  fonts-dejavu-core fontconfig-config
)
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev
  jackd2 libjack-jackd2-dev ladspa-sdk swh-plugins
  xvfb xauth xdotool x11-utils imagemagick libx11-dev
  python3-cairo lld locales
  clang libclang-rt-14-dev
  dpkg-dev desktop-file-utils appstream
  python3 python3-yaml shellcheck curl
)

# posix threads: the win32 thread model of mingw-w64 has no std::thread.
windows_pkgs=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine64 googletest dpkg-dev autoconf automake libtool make nsis
)

winesound_pkgs=(libasound2-plugins)

pkgs=("${build_pkgs[@]}")
[ "$mode" = "test" ] && pkgs+=("${test_pkgs[@]}")
[ "$mode" = "winesound" ] && pkgs=("${winesound_pkgs[@]}")
[ "$mode" = "windows" ] && pkgs+=("${windows_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# sudo resets the environment: DEBIAN_FRONTEND has to be passed on the command itself.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
fi

# jackd2 asks whether to enable realtime limits; answer once so the install never blocks.
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${as_root[@]}" debconf-set-selections

attempt() {
  "${as_root[@]}" apt-get update -qq &&
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends --no-upgrade "${missing[@]}" >/dev/null
}
echo "Installing: ${missing[*]}"
attempt || { echo "apt-get failed, retrying once..." >&2; sleep 5; attempt; }
