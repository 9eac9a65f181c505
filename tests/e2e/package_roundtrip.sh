#!/usr/bin/env bash
# Installs a package as a user would, starts the installed program from where the package put it,
# sees its first screen, closes it, removes the package and checks that nothing it installed is left.
#   package_roundtrip.sh PACKAGE SCRIPTS_DIR WORK_DIR
# PACKAGE is the .deb (installed with apt-get, as root or through sudo) or the Windows installer
# (.exe, run silently under wine in the prefix of scripts/wine-env.sh, which must be sourced).
# The .deb's check changes this machine: it refuses to replace a copy already installed, and a
# failed check removes what it installed.
set -uo pipefail
E2E_NAME=package_roundtrip
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ $# -eq 3 ] || { echo "usage: $0 PACKAGE SCRIPTS_DIR WORK_DIR" >&2; exit 2; }
PACKAGE=$(readlink -f "$1")
[ -f "$PACKAGE" ] || fail "no package at $1"
RESOURCES="$(cd "$2/.." && pwd)/resources"
WORK=$3
rm -rf "$WORK"
mkdir -p "$WORK"
require_tools
# Wine's desktop process takes the display it is started on: it has to be the one we draw on.
[[ "$PACKAGE" != *.exe ]] || [ -n "${DISPLAY:-}" ] || fail "set DISPLAY before sourcing scripts/wine-env.sh"
ensure_display

CLOSE_X=$((BORDER + 1000 - 12 + 5))   # the close button, as in close_and_single_instance.sh
CLOSE_Y=$((BORDER + 2 + 5))
DEB_NAME=vessik-quarvel
APP_ID=com.vessik.Quarvel
INSTALL_NAME="VESSIK Quarvel"          # the Windows install folder and Start-menu folder

as_root() {
  if [ "$(id -u)" -eq 0 ]; then env DEBIAN_FRONTEND=noninteractive "$@"
  else sudo env DEBIAN_FRONTEND=noninteractive "$@"; fi
}

# A failed check removes what it installed, so that the next run starts from a clean machine.
INSTALLED=""
remove_on_failure() {
  case $INSTALLED in
    deb) as_root apt-get purge -y -qq "$DEB_NAME" >/dev/null 2>&1 ;;
    nsis) [ ! -f "$UNINSTALLER" ] || HOME="$WINE_HOME" timeout 120 "$WINE64" "$UNINSTALLER" /S >/dev/null 2>&1 ;;
  esac
  cleanup
}
trap remove_on_failure EXIT

# Starts the installed PROGRAM, expects its first screen, closes it: exit status 0, full log.
run_installed() {
  prepare_home "$WORK/home"
  start_program "$WORK/home" "$WORK/program.out"
  wait_window "$APP_PID"
  expect_screen 0
  click_window $CLOSE_X $CLOSE_Y
  wait_exit "$APP_PID" 60000
  [ "$EXIT_STATUS" -eq 0 ] || fail "closing the installed program: exit status $EXIT_STATUS"
  check_lifecycle_log
  note "the installed program showed its first screen and closed with status 0"
}

deb_roundtrip() {
  if dpkg-query -W -f='${Status}' "$DEB_NAME" 2>/dev/null | grep -q "install ok installed"; then
    fail "$DEB_NAME is already installed on this machine: remove it first"
  fi
  local files
  files=$(dpkg-deb -c "$PACKAGE" | awk '$1 !~ /^d/ {sub(/^\.\//, "/", $6); print $6}')
  [ -n "$files" ] || fail "the package holds no files"
  INSTALLED=deb
  as_root apt-get install -y -qq --no-install-recommends "$PACKAGE" >"$WORK/install.out" 2>&1 \
    || fail "apt-get could not install it: $(tail -3 "$WORK/install.out")"
  note "installed $(dpkg-query -W -f='${Package} ${Version}' "$DEB_NAME")"

  PROGRAM=/usr/bin/TamselSpeakers
  [ -x "$PROGRAM" ] || fail "no program at $PROGRAM"
  [ "$(command -v TamselSpeakers)" = "$PROGRAM" ] || fail "TamselSpeakers is not found on PATH"
  desktop-file-validate "/usr/share/applications/$APP_ID.desktop" || fail "the desktop entry is not valid"
  appstreamcli validate --no-net "/usr/share/metainfo/$APP_ID.metainfo.xml" >"$WORK/metainfo.out" 2>&1 \
    || fail "the metainfo is not valid: $(cat "$WORK/metainfo.out")"
  local size
  for size in 16 32 48 64 128 256 512; do
    [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png" ] || fail "no ${size}px icon"
  done
  # What the desktop entry starts must be the program that was installed.
  grep -qx "Exec=TamselSpeakers" "/usr/share/applications/$APP_ID.desktop" || fail "the desktop entry starts something else"
  # Every library it needs is on the machine: apt-get resolved the package's dependencies.
  ldd "$PROGRAM" | grep -q "not found" && fail "libraries missing: $(ldd "$PROGRAM" | grep 'not found')"
  run_installed

  as_root apt-get purge -y -qq "$DEB_NAME" >"$WORK/remove.out" 2>&1 || fail "apt-get could not remove it: $(tail -3 "$WORK/remove.out")"
  INSTALLED=""
  dpkg-query -W -f='${Status}' "$DEB_NAME" 2>/dev/null | grep -q "installed" && fail "still installed after purge"
  local left
  left=$(while read -r f; do [ -e "$f" ] && echo "$f"; done <<<"$files")
  [ -z "$left" ] || fail "left behind after removal: $left"
  note "removed; none of its $(wc -l <<<"$files") files is left"
}

nsis_roundtrip() {
  [ -n "${WINEPREFIX:-}" ] && [ -x "${WINE64:-}" ] || fail "the installer runs under wine: source scripts/wine-env.sh first"
  local dir="$WINEPREFIX/drive_c/Program Files/$INSTALL_NAME"
  local menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$INSTALL_NAME"
  [ ! -e "$dir" ] || fail "already installed in $dir"
  UNINSTALLER="$dir/Uninstall VESSIK Quarvel.exe"
  INSTALLED=nsis
  HOME="$WINE_HOME" timeout 300 "$WINE64" "$PACKAGE" /S >"$WORK/install.out" 2>&1 \
    || fail "the installer failed: $(tail -3 "$WORK/install.out")"
  PROGRAM="$dir/TamselSpeakers.exe"
  [ -f "$PROGRAM" ] || fail "the installer put no program at $PROGRAM"
  [ -f "$UNINSTALLER" ] || fail "no uninstaller in $dir"
  [ -f "$menu/$INSTALL_NAME.lnk" ] || fail "no Start-menu entry in $menu"
  HOME="$WINE_HOME" "$WINE64" reg query \
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$INSTALL_NAME" >"$WORK/reg.out" 2>&1 \
    || fail "no entry in the list of installed programs"
  grep -q "TamselSpeakers.exe" "$WORK/reg.out" || fail "the installed programs' entry shows no icon: $(cat "$WORK/reg.out")"
  note "installed in C:\\Program Files\\$INSTALL_NAME with a Start-menu entry"
  run_installed

  # The uninstaller copies itself away and goes on in the background: wait for its work.
  INSTALLED=""
  HOME="$WINE_HOME" timeout 300 "$WINE64" "$UNINSTALLER" /S >"$WORK/remove.out" 2>&1 \
    || fail "the uninstaller failed: $(tail -3 "$WORK/remove.out")"
  local start
  start=$(now_ms)
  while [ -e "$dir" ] || [ -e "$menu" ]; do
    [ $(( $(now_ms) - start )) -lt 60000 ] || fail "left behind after uninstalling: $(find "$dir" "$menu" 2>/dev/null)"
    sleep 0.2
  done
  HOME="$WINE_HOME" "$WINE64" reg query \
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$INSTALL_NAME" >/dev/null 2>&1 \
    && fail "the installed programs' list still names it"
  note "uninstalled; its folder, Start-menu entry and registry entry are gone"
}

case $PACKAGE in
  *.deb) deb_roundtrip ;;
  *.exe) nsis_roundtrip ;;
  *) fail "not a package this script knows: $PACKAGE" ;;
esac
note "PASS"
