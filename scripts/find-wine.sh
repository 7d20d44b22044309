# Sourced by the scripts that run Windows programs: sets `wine` and
# `wineserver` to the 64-bit loader and server, or to empty ones when Wine
# is missing. Debian keeps the 64-bit loader out of PATH when the wine
# package is there.
find_wine_tool() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then
      command -v "$name"
      return 0
    fi
  done
  return 1
}
wine=$(find_wine_tool wine64 /usr/lib/wine/wine64 wine || true)
wineserver=$(find_wine_tool wineserver /usr/lib/wine/wineserver64 || true)
