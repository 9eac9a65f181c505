# Sourced: sets up wine for the Windows build in the given folder and boots its wine prefix once.
#   source scripts/wine-env.sh build-win      then e.g.  ctest --test-dir build-win/app
# The prefix and wine's home are private to that folder, so the user's own wine set-up, and ALSA's
# per-user configuration, are neither used nor touched. Mono and Gecko are not wanted: no prompts.
# The wine server is kept running until wine_env_stop, so that each test case does not pay for
# starting it and wine's services again.

wine_build="$(cd "${1:?usage: source scripts/wine-env.sh <windows build folder>}" && pwd)"
WINE64=/usr/lib/wine/wine64   # Debian keeps it off PATH
[ -x "$WINE64" ] || WINE64=$(command -v wine64)
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver)
export WINE64 WINESERVER
export WINEPREFIX="$wine_build/wineprefix"
export WINE_HOME="$wine_build/winehome"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINE_HOME"

wine_env_stop() { HOME="$WINE_HOME" "$WINESERVER" -k 2>/dev/null || true; }

# A new prefix takes about 15 s to boot; the stamp says it is done.
if [ ! -e "$WINEPREFIX/.booted" ]; then
  HOME="$WINE_HOME" "$WINE64" wineboot --init >"$wine_build/wineboot.log" 2>&1 &&
    HOME="$WINE_HOME" "$WINESERVER" -w && touch "$WINEPREFIX/.booted"
fi
HOME="$WINE_HOME" "$WINESERVER" -p
# Wine's own services start with the first program and live as long as the server. Started here,
# with nowhere to write, they hold no test's output open (CTest would wait for them to close it).
HOME="$WINE_HOME" "$WINE64" cmd /c exit </dev/null >/dev/null 2>&1 || true
