#!/usr/bin/env bash
# The portable zip as a Windows user meets it, under Wine on a private Xvfb:
# unpacked into a folder named in Chinese with blanks and an apostrophe, the
# window opens; a second vesper.exe --countdown ... --action poweroff --start
# hands over to the first and --status answers; the countdown ends in
# ExitWindowsEx with the power-off flags (EWX_SHUTDOWN | EWX_POWEROFF = 9),
# seen in Wine's relay log narrowed to the power calls. Under Wine that call
# succeeds and changes nothing on this machine.
#
#   zip_blackbox.sh ROOT WORK
#
# Makes the zip with scripts/package-windows.sh. Exit status 77 with one line
# when Wine, Xvfb or xdotool is missing.
set -euo pipefail
root=${1:?source folder}
work=${2:?work folder}
mkdir -p "$work"

wine=$(command -v wine64 || ([ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64) || true)
wineserver=$(command -v wineserver || ([ -x /usr/lib/wine/wineserver64 ] && echo /usr/lib/wine/wineserver64) || true)
for tool in Xvfb xdotool unzip; do
  command -v "$tool" >/dev/null || { echo "Skipped: $tool is missing (scripts/install-deps.sh installs it)."; exit 77; }
done
[ -n "$wine" ] && [ -n "$wineserver" ] || { echo "Skipped: wine64 is missing (package wine64)."; exit 77; }

VESPER_BUILD_DIR="$work/build" "$root/scripts/package-windows.sh" >"$work/package.log" 2>&1 || {
  tail -n 30 "$work/package.log"; echo "making the zip failed" >&2; exit 1; }
zip=$(ls "$root"/dist/vesper-*-windows-x64.zip | head -n 1)

rm -rf "$work/run"
folder="$work/run/Vesper 副本 it's"
mkdir -p "$folder"
unzip -q "$zip" -d "$work/run/unpacked"
mv "$work/run/unpacked"/vesper-*/* "$folder/"

export WINEPREFIX="$work/run/prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# A private X server; its number is the first free one it finds.
exec 8<> <(:)
Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
display=""
for _ in $(seq 100); do
  read -r -t 0.2 display <&8 || true
  [ -n "$display" ] && break
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; kill "$xvfb"; exit 1; }
export DISPLAY=":$display"

cleanup() {
  "$wineserver" -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

"$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
"$wineserver" -w || true
# Relay tracing of the power and process calls only: the whole relay log
# of a Qt program is gigabytes.
"$wine" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d 'user32.ExitWindowsEx;powrprof.SetSuspendState;kernel32.CreateProcessW' /f >/dev/null 2>&1

cd "$folder"
relay="$work/run/relay.log"
WINEDEBUG=+relay "$wine" ./vesper.exe </dev/null >"$work/run/first.out" 2>"$relay" &
first=$!

fail() { echo "FAILED: $*" >&2; exit 1; }
wait_for() {  # seconds, command...
  local limit=$1; shift
  for _ in $(seq $((limit * 2))); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}

window_open() { xdotool search --name Vesper >/dev/null 2>&1; }
wait_for 120 window_open || fail "the window did not open"
echo "ok: the window opened from \"$folder\""

status=0
"$wine" ./vesper.exe --countdown 0:00:05 --action poweroff --no-force --start </dev/null \
  >"$work/run/second.out" 2>&1 || status=$?
[ "$status" = 0 ] || { cat "$work/run/second.out"; fail "the second start did not hand over (exit $status)"; }
echo "ok: a second vesper.exe --countdown ... --start handed over"

status=0
"$wine" ./vesper.exe --status </dev/null >"$work/run/status.out" 2>&1 || status=$?
[ "$status" = 0 ] && [ -s "$work/run/status.out" ] || { cat "$work/run/status.out"; fail "--status did not answer (exit $status)"; }
echo "ok: --status answered: $(head -n 1 "$work/run/status.out")"

powered_off() { grep -q 'ExitWindowsEx(00000009,' "$relay"; }
wait_for 180 powered_off || { grep -a ExitWindowsEx "$relay" | head; fail "no ExitWindowsEx(00000009, ...) after the countdown"; }
echo "ok: the countdown ended in $(grep -ao 'user32.ExitWindowsEx([0-9a-f,]*)' "$relay" | head -n 1)"
[ -d "$folder" ] && [ -f "$folder/config.ini" ] || fail "the data files beside the program are gone"
kill "$first" 2>/dev/null || true
"$wineserver" -k 2>/dev/null || true

# The installer, silently for the current user, in a prefix of its own:
# program, Start-menu entry and uninstall key; the user's files made in
# %APPDATA%\vesper at the first start; the uninstaller leaves those alone.
export WINEPREFIX="$work/run/install-prefix"
"$wine" wineboot --init </dev/null >/dev/null 2>&1 || true
"$wine" "$root"/dist/vesper-*-setup.exe /S /CurrentUser </dev/null || fail "the silent install failed"
"$wineserver" -w || true
user="$WINEPREFIX/drive_c/users/$(id -un)"
installed="$user/AppData/Local/Programs/Vesper"
[ -f "$installed/bin/vesper.exe" ] || fail "nothing installed in $installed"
[ -n "$(find "$user" -name Vesper.lnk)" ] || fail "no Start-menu entry"
grep -q 'Uninstall\\\\Vesper' "$WINEPREFIX/user.reg" || fail "no entry in Programs and Features"
QT_QPA_PLATFORM=offscreen "$wine" "$installed/bin/vesper.exe" --status </dev/null >/dev/null 2>&1 || true
[ -f "$user/AppData/Roaming/vesper/config.ini" ] || fail "the first start made no %APPDATA%\\vesper"
echo "ok: installed silently; the first start made %APPDATA%\\vesper"
"$wine" "$installed/uninstall.exe" /S /CurrentUser </dev/null || fail "the silent uninstall failed"
"$wineserver" -w || true
wait_for 60 test ! -e "$installed/bin/vesper.exe" || fail "the uninstaller left the program"
[ -f "$user/AppData/Roaming/vesper/config.ini" ] || fail "the uninstaller took the user's files"
! grep -q 'Uninstall\\\\Vesper' "$WINEPREFIX/user.reg" || fail "the uninstall entry stayed"
echo "ok: uninstalled silently; the user's files stayed"
exit 0
