#!/usr/bin/env bash
# The portable zip as a Windows user meets it, under Wine on a private Xvfb:
# unpacked into a folder named in Chinese with blanks and an apostrophe, the
# window opens; a second vesper.exe --countdown ... --action poweroff --start
# hands over to the first and --status answers; the countdown ends in
# ExitWindowsEx with the power-off flags (EWX_SHUTDOWN | EWX_POWEROFF = 9).
# Then the window as clicked with the mouse: 开始 ends in ExitWindowsEx for
# shut down (9, or 13 after a click on 强制关闭程序), restart and log off, in
# SetSuspendState for hibernate and suspend, and starts an added program;
# the warning's 立即执行, 取消 and 推迟10分钟 answer clicks. The calls are
# read from Wine's relay log narrowed to the power and process calls; under
# Wine they succeed and change nothing on this machine. Last, the installer
# installs and uninstalls silently.
#
#   zip_blackbox.sh ROOT WORK
#
# Makes the zip with scripts/package-windows.sh. Exit status 77 with one line
# when Wine, Xvfb, xdotool, unzip or the cross compiler is missing.
set -euo pipefail
root=${1:?source folder}
work=${2:?work folder}
mkdir -p "$work"

# shellcheck source=../../../scripts/find-wine.sh
source "$root/scripts/find-wine.sh"
for tool in Xvfb xdotool unzip x86_64-w64-mingw32-g++-posix; do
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
cp "$folder/config.ini" "$work/run/config.ini.shipped"
cp "$folder/d.db3" "$work/run/d.db3.shipped"

export WINEPREFIX="$work/run/prefix"
# No Mono or Gecko installer, and no menu builder: the installer's Start-menu
# entry would otherwise land as a launcher in this machine's own
# ~/.local/share/applications, where the Linux tests' program picker finds it.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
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
disown "$first"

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

# The window as a user clicks it. Each case starts vesper.exe afresh on
# settings of its own: a countdown of a few seconds with the action at this
# place in the list; the clicks land where the dialog template puts the
# controls (the window is 520x408 at 96 dpi, its client area being all of
# it), scaled to the window's size.
settings_base=$(cat "$work/run/config.ini.shipped")
[ -x /usr/bin/python3 ] || fail "/usr/bin/python3 is missing"
database_base="$work/run/d.db3.shipped"
start_window() {  # extra settings lines
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  # One [Global] section: the case's keys in place of the shipped ones.
  local keys
  keys=$(printf 'isCountdown=1\nCountdownTimeH=0\n%s\n' "$1")
  printf '%s\n' "$settings_base" | grep -Ev '^(WarnSeconds|CurrentAction|CurrentActionId|isCountdown|CountdownTime[HMS])=' |
    awk -v keys="$keys" '{ print } /^\[Global\]/ { print keys }' >"$folder/config.ini"
  relay="$work/run/relay-$2.log"
  WINEDEBUG=+relay "$wine" ./vesper.exe </dev/null >"$work/run/$2.out" 2>"$relay" &
  first=$!
  # Ended by the server's end before the next case: no word of it, please.
  disown "$first"
  window=""
  main_window() { window=$(xdotool search --onlyvisible --name '^Vesper$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
  wait_for 120 main_window || fail "$2: the window did not open"
  sleep 1
}
# The pointer comes to rest before the button goes down, as a hand's does:
# Wine may see a press that comes with the move before the pointer there.
point_and_click() {  # x y
  xdotool mousemove "$1" "$2"
  sleep 0.5
  xdotool click 1
}
# A click at a point of a window given in the template's pixels.
click_at() {  # window template-width template-height x y
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  point_and_click $((X + $4 * WIDTH / $2)) $((Y + $5 * HEIGHT / $3))
}
click_start() { click_at "$window" 520 408 58 330; }
click_force() { click_at "$window" 520 408 389 279; }
relay_shows() { grep -aEq "$1" "$relay"; }
expect_call() {  # case pattern limit what
  wait_for "$3" relay_shows "$2" || {
    grep -aE 'ExitWindowsEx|SetSuspendState|CreateProcessW' "$relay" | head; fail "$1: no $4"; }
  echo "ok: $1 ended in $(grep -aEo "$2[^ ]*" "$relay" | head -n 1)"
}

# The shipped actions by their ids in d.db3: 1 关机, 2 重新启动, 3 注销,
# 4 休眠, 5 待机.
# ExitWindowsEx's flags: EWX_LOGOFF 0, EWX_SHUTDOWN 1, EWX_REBOOT 2,
# EWX_FORCE 4, EWX_POWEROFF 8; SetSuspendState's first argument is TRUE
# for hibernation. A BOOLEAN fills only the lowest byte of its register.
start_window "CountdownTimeM=0
CountdownTimeS=3
CurrentActionId=1
IsForceClose=0
WarnSeconds=0" click-poweroff
click_start
expect_call "a click on 开始 with 关机" 'user32\.ExitWindowsEx\(00000009,' 60 "ExitWindowsEx(00000009, ...)"

start_window "CountdownTimeM=0
CountdownTimeS=4
CurrentActionId=1
IsForceClose=0
WarnSeconds=0" click-force
click_force
sleep 1
click_start
expect_call "a click on 强制关闭程序, then on 开始" 'user32\.ExitWindowsEx\(0000000d,' 60 "ExitWindowsEx(0000000d, ...)"
grep -q '^IsForceClose=1' "$folder/config.ini" || fail "the click on 强制关闭程序 was not stored"

start_window "CountdownTimeM=0
CountdownTimeS=3
CurrentActionId=2
IsForceClose=0
WarnSeconds=0" click-restart
click_start
expect_call "a click on 开始 with 重新启动" 'user32\.ExitWindowsEx\(00000002,' 60 "ExitWindowsEx(00000002, ...)"

start_window "CountdownTimeM=0
CountdownTimeS=3
CurrentActionId=3
IsForceClose=0
WarnSeconds=0" click-logoff
click_start
expect_call "a click on 开始 with 注销" 'user32\.ExitWindowsEx\(00000000,' 60 "ExitWindowsEx(00000000, ...)"

start_window "CountdownTimeM=0
CountdownTimeS=3
CurrentActionId=4
WarnSeconds=0" click-hibernate
click_start
expect_call "a click on 开始 with 休眠" 'powrprof\.SetSuspendState\([0-9a-f]*01,' 60 "SetSuspendState(TRUE, ...)"

start_window "CountdownTimeM=0
CountdownTimeS=3
CurrentActionId=5
WarnSeconds=0" click-suspend
click_start
expect_call "a click on 开始 with 待机" 'powrprof\.SetSuspendState\([0-9a-f]*00,' 60 "SetSuspendState(FALSE, ...)"

# A program added to the list, in a folder of odd name beside the data
# files, stored with '/' as the program picker of Qt gives it. The helper
# writes started.txt beside itself.
helper_folder="$folder/程序 it's"
mkdir -p "$helper_folder"
x86_64-w64-mingw32-g++-posix -O1 -municode -static -o "$helper_folder/helper.exe" \
  "$root/tests/windows/seams/seam_helper.cpp" || fail "the helper program did not build"
helper_path="Z:$helper_folder/helper.exe"
helper_id=$(/usr/bin/python3 - "$folder/d.db3" "$helper_path" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(db.execute("insert into action (aname, run) values (?, ?)", ("helper", sys.argv[2])).lastrowid)
db.commit()
PY
) || fail "the program could not be added to d.db3"
start_window "CountdownTimeM=0
CountdownTimeS=3
CurrentActionId=$helper_id
WarnSeconds=0" click-program
click_start
wait_for 60 test -s "$helper_folder/started.txt" || {
  grep -a CreateProcessW "$relay" | tail -n 3; fail "the program action did not start the program"; }
echo "ok: a click on 开始 with an added program started it: $(cat "$helper_folder/started.txt")"
cp "$database_base" "$folder/d.db3"

# The warning: a countdown shorter than its lead opens it at once, its
# three buttons along its bottom edge.
warning_window() {
  warning=$(xdotool search --onlyvisible --name '^Vesper$' 2>/dev/null | grep -vx "$window" | head -n 1)
  [ -n "$warning" ]
}
click_warning() {  # button: 1 立即执行, 3 推迟10分钟, 5 取消 (sixths of the width)
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$warning")"
  point_and_click $((X + WIDTH * $1 / 6)) $((Y + HEIGHT - 24))
}
nothing_called() {  # case seconds
  sleep "$2"
  ! relay_shows 'user32\.ExitWindowsEx\(' || fail "$1: ExitWindowsEx was called all the same"
}
title_is_plain() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = Vesper ]; }

start_window "CountdownTimeM=1
CountdownTimeS=0
CurrentActionId=1
IsForceClose=0
WarnSeconds=90" warning-now
click_start
wait_for 30 warning_window || fail "立即执行: the warning did not open"
sleep 1
click_warning 1
expect_call "a click on the warning's 立即执行, long before the countdown's end," 'user32\.ExitWindowsEx\(00000009,' 30 "ExitWindowsEx(00000009, ...)"

start_window "CountdownTimeM=0
CountdownTimeS=6
CurrentActionId=1
IsForceClose=0
WarnSeconds=30" warning-cancel
click_start
wait_for 30 warning_window || fail "取消: the warning did not open"
sleep 1
click_warning 5
wait_for 10 title_is_plain || fail "取消: the countdown went on ($(xdotool getwindowname "$window"))"
nothing_called "取消" 10
echo "ok: a click on the warning's 取消 stopped the countdown; nothing was called at its end"

start_window "CountdownTimeM=0
CountdownTimeS=6
CurrentActionId=1
IsForceClose=0
WarnSeconds=30" warning-postpone
click_start
wait_for 30 warning_window || fail "推迟10分钟: the warning did not open"
sleep 1
click_warning 3
nothing_called "推迟10分钟" 10
"$wine" ./vesper.exe --status </dev/null >"$work/run/postponed.out" 2>&1 || true
grep -q 'postponed' "$work/run/postponed.out" || { cat "$work/run/postponed.out"; fail "推迟10分钟: --status tells no postponed action"; }
echo "ok: a click on the warning's 推迟10分钟 put the action off: $(head -n 1 "$work/run/postponed.out")"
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
