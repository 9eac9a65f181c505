#!/usr/bin/env bash
# Fetches Debian 12's source packages of the libraries that systems without Debian's packages
# (macOS) lack, checks each file against the SHA-256 below before anything is unpacked, and lays
# each package out as Debian builds it: the upstream tarball with Debian's patches applied.
#
# Usage: scripts/debian-sources.sh <folder> <package>...   -> <folder>/<package>/
#   DEBIAN_MIRROR=...   another Debian mirror (default https://deb.debian.org)
#
# The hashes are those of the signed .dsc files of bookworm (Checksums-Sha256). A file that does
# not match is deleted and the run stops. Plain bash 3.2, curl, tar and shasum or sha256sum: what a
# stock macOS has.
set -euo pipefail

mirror="${DEBIAN_MIRROR:-https://deb.debian.org}"

# package  pool folder  file  sha256
pins() {
  cat <<'EOF'
juce          j/juce             juce_7.0.5+ds.orig.tar.xz                  604050e7cac894e8d445da001aa240a55a8295140eb8b803ee852d0eef378c4e
juce          j/juce             juce_7.0.5+ds-1.debian.tar.xz              31db55204fca863e272f6efdf119d68d44abe66184f5a8f6891ee790eab87e8a
libpng1.6     libp/libpng1.6     libpng1.6_1.6.39.orig.tar.gz               a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441
libpng1.6     libp/libpng1.6     libpng1.6_1.6.39-2+deb12u5.debian.tar.xz   ab14906eda9fddf14cbb1e589b9ba7439c22e233dc3c5e3cf9356c9625565a82
libjpeg-turbo libj/libjpeg-turbo libjpeg-turbo_2.1.5.orig.tar.gz            254f3642b04e309fee775123133c6464181addc150499561020312ec61c1bf7c
libjpeg-turbo libj/libjpeg-turbo libjpeg-turbo_2.1.5-2.debian.tar.xz        cdb2433c2f7101345c1ffa14efb943787c675b86354691a32490845fe4bc9237
portaudio19   p/portaudio19      portaudio19_19.6.0.orig.tar.gz             f5a21d7dcd6ee84397446fa1fa1a0675bb2e8a4a6dceb4305a8404698d8d1513
portaudio19   p/portaudio19      portaudio19_19.6.0-1.2.debian.tar.xz       59a861b7c4395691c1935d56b323db5f2510c31d11d1fe44213fa1da4a759235
googletest    g/googletest       googletest_1.12.1.orig.tar.gz              81964fe578e9bd7c94dfdb09c8e4d6e6759e19967e397dbea48d1c10e45d0df2
googletest    g/googletest       googletest_1.12.1-0.2.debian.tar.xz        03dca2d4c5d2add5afcca67a09c5664b04998ef2063b6bec0cb84563e6eef422
EOF
}

# Debian's patches that do not belong outside Debian.
skipped_patches() {
  case $1 in
    # Points JUCE's CMake package at /usr/share/juce, where Debian installs the modules; here
    # they are installed beside the package.
    juce) echo debian_cmake.patch ;;
  esac
}

die() { echo "debian-sources: $*" >&2; exit 1; }

sha256() {
  if command -v sha256sum >/dev/null; then sha256sum "$1" | cut -d' ' -f1
  else shasum -a 256 "$1" | cut -d' ' -f1; fi
}

# A security update moves a package's newest files to the security archive; look in both.
fetch() {   # fetch <pool folder> <file> <sha256> <to>
  local pool="$1" file="$2" want="$3" to="$4" base got
  if [ ! -e "$to" ]; then
    for base in "$mirror/debian/pool/main" "$mirror/debian-security/pool/updates/main"; do
      curl -fsSL --retry 3 -o "$to.part" "$base/$pool/$file" 2>/dev/null && break
      rm -f "$to.part"
    done
    [ -e "$to.part" ] || die "$file: not found on $mirror"
    mv "$to.part" "$to"
  fi
  got="$(sha256 "$to")"
  if [ "$got" != "$want" ]; then
    rm -f "$to"
    die "$file: SHA-256 $got, expected $want; refused"
  fi
}

[ $# -ge 2 ] || die "usage: $0 <folder> <package>..."
dest="$1"
shift
mkdir -p "$dest/downloads"

for pkg in "$@"; do
  out="$dest/$pkg"
  [ -e "$out/.unpacked" ] && continue
  lines="$(pins | awk -v p="$pkg" '$1 == p')"
  [ -n "$lines" ] || die "$pkg: no pinned source"

  # Every file first: nothing is unpacked unless all of the package matched.
  while read -r _ pool file hash; do
    fetch "$pool" "$file" "$hash" "$dest/downloads/$file"
  done <<EOF
$lines
EOF

  rm -rf "$out"
  mkdir -p "$out"
  while read -r _ _ file _; do
    case $file in
      *.orig.tar.*) tar -xf "$dest/downloads/$file" -C "$out" --strip-components=1 ;;
      *.debian.tar.*) tar -xf "$dest/downloads/$file" -C "$out" ;;
    esac
  done <<EOF
$lines
EOF

  # Debian's patch series, in order, as dpkg-source applies it (quilt's default -p1).
  series="$out/debian/patches/series"
  if [ -e "$series" ]; then
    skip=" $(skipped_patches "$pkg") "
    while read -r patch level; do
      case $patch in ''|'#'*) continue ;; esac
      case $skip in *" $patch "*) continue ;; esac
      patch -s -d "$out" "${level:--p1}" -i "$out/debian/patches/$patch" || die "$pkg: $patch does not apply"
    done <"$series"
  fi
  touch "$out/.unpacked"
  echo "== $pkg: verified and unpacked"
done
