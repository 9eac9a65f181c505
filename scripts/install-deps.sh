#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the headless rig need.
# Usage: scripts/install-deps.sh [build|test]   (default: test, which is a superset)
set -euo pipefail

mode="${1:-test}"

build_pkgs=(
  cmake g++ pkg-config ninja-build ccache
  juce-modules-source portaudio19-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fontconfig-config
)
test_pkgs=(
  jackd2 libjack-jackd2-dev ladspa-sdk swh-plugins procps
  xvfb xauth xdotool x11-utils imagemagick
  python3-cairo
)

pkgs=("${build_pkgs[@]}")
[ "$mode" = "test" ] && pkgs+=("${test_pkgs[@]}")

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi

export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable realtime limits; answer once so the install never blocks.
echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections

attempt() {
  $SUDO apt-get update -qq &&
  $SUDO apt-get install -y -qq --no-install-recommends --no-upgrade "${missing[@]}" >/dev/null
}
echo "Installing: ${missing[*]}"
attempt || { echo "apt-get failed, retrying once..." >&2; sleep 5; attempt; }
