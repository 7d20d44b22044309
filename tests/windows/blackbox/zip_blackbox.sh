#!/usr/bin/env bash
# The portable zip as a Windows user meets it, under Wine on a private Xvfb:
# unpacked into a folder named in Chinese with blanks and an apostrophe, the
# window opens as shipped and --status answers; a second vesper.exe
# --countdown ... --start hands over to it, and the warning (the shipped
# lead being longer than the countdown) answers clicks on 立即执行, 取消 and
# 推迟10分钟. Then the window as clicked with the mouse: 开始 starts an added
# program, and ends in ExitWindowsEx with the power-off flags
# (EWX_SHUTDOWN | EWX_POWEROFF = 9, or 13 after a click on 强制关闭程序).
# The other actions come from the command line, each a countdown of one
# second: hibernate and suspend end in SetSuspendState, log off and restart
# in ExitWindowsEx with their flags. The calls are read from Wine's relay
# log narrowed to the power and process calls; under Wine they succeed and
# change nothing on this machine. Meanwhile the installer installs and
# uninstalls silently.
#
#   zip_blackbox.sh ROOT WORK [WINDOWS_BUILD]
#
# Makes the zip and the installer with scripts/package-windows.sh from
# WINDOWS_BUILD (default WORK/build/windows-release; the test suite passes
# the folder of its whole-program Windows build, which is then only brought
# up to date). Exit status 77 with one line when Wine, Xvfb, xdotool, unzip
# or the cross compiler is missing.
set -euo pipefail
root=${1:?source folder}
work=${2:?work folder}
build=${3:-$work/build/windows-release}
mkdir -p "$work"

# shellcheck source=../../../scripts/find-wine.sh
source "$root/scripts/find-wine.sh"
for tool in Xvfb xdotool unzip x86_64-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "Skipped: $tool is missing (scripts/install-deps.sh installs it)."; exit 77; }
done
[ -n "$wine" ] && [ -n "$wineserver" ] || { echo "Skipped: wine64 is missing (package wine64)."; exit 77; }
[ -x /usr/bin/python3 ] || { echo "FAILED: /usr/bin/python3 is missing" >&2; exit 1; }

rm -rf "$work/run"
mkdir -p "$work/run"
fail() { echo "FAILED: $*" >&2; exit 1; }
wait_for() {  # seconds, command...
  local limit=$1; shift
  for _ in $(seq $((limit * 5))); do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

# Making the installer is most of the packaging (makensis compresses for a
# while): the zip is there long before, and the window's cases run in the
# meantime. So do the Wine prefix's first start and the helper program's
# build.
"$root/scripts/package-windows.sh" --build-dir "$build" >"$work/package.log" 2>&1 &
package=$!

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

installer=""
cleanup() {
  [ -z "$installer" ] || kill "$installer" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  kill "$package" 2>/dev/null || true
}
trap cleanup EXIT

# One server for the whole run, kept between the program's starts (each
# start would otherwise wait for a new one and Wine's services), and none
# of this script's pipes held by it.
"$wineserver" -p </dev/null >/dev/null 2>&1 || true
"$wine" wineboot --init </dev/null >/dev/null 2>&1 &
boot=$!

# A program of odd name for the action list, in a folder of odd name beside
# the data files. It writes started.txt beside itself.
helper_build="$work/run/helper.exe"
x86_64-w64-mingw32-g++-posix -O1 -municode -static -o "$helper_build" \
  "$root/tests/windows/seams/seam_helper.cpp" >"$work/run/helper.log" 2>&1 &
helper_compiler=$!

zip_made() { grep -q '^Made .*-windows-x64\.zip$' "$work/package.log"; }
until zip_made; do
  kill -0 "$package" 2>/dev/null || zip_made || {
    tail -n 30 "$work/package.log"; fail "making the zip failed"; }
  sleep 0.2
done
zip=$(sed -n 's/^Made \(.*-windows-x64\.zip\)$/\1/p' "$work/package.log")

folder="$work/run/Vesper 副本 it's"
mkdir -p "$folder"
unzip -q "$zip" -d "$work/run/unpacked"
mv "$work/run/unpacked"/vesper-*/* "$folder/"
cp "$folder/config.ini" "$work/run/config.ini.shipped"

wait "$boot" || true
# Relay tracing of the power and process calls only: the whole relay log
# of a Qt program is gigabytes. (The registry lives in the server until it
# ends: a prefix that came to nothing shows here, not in its files.)
"$wine" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d 'user32.ExitWindowsEx;powrprof.SetSuspendState;kernel32.CreateProcessW' /f </dev/null >/dev/null 2>&1 ||
  fail "Wine could not make the prefix $WINEPREFIX"

cd "$folder"
# The program under test is the one Wine's relay log is taken from. An
# ExitWindowsEx ends the session in Wine (wineboot closes every window,
# then ends the programs): the program is kept from starting wineboot, so
# that one run takes one call after another, each in the log as it was
# made and answered as done. Its end is waited for before the next one
# starts from this folder, or the next would hand over to it.
first=""
relay=""
run_program() {  # case arguments...
  local name=$1; shift
  relay="$work/run/relay-$name.log"
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;wineboot.exe=d" WINEDEBUG=+relay \
    "$wine" ./vesper.exe "$@" </dev/null >"$work/run/$name.out" 2>"$relay" &
  first=$!
  # Ended by this script or by the server's end at the last: no word of it, please.
  disown "$first"
}
program_gone() { ! kill -0 "$first" 2>/dev/null; }
end_program() {  # case
  kill "$first" 2>/dev/null || true
  wait_for 30 program_gone || fail "$1: the program does not end"
}
hand_over() {  # case arguments...
  local name=$1; shift
  local status=0
  "$wine" ./vesper.exe "$@" </dev/null >"$work/run/$name.out" 2>&1 || status=$?
  [ "$status" = 0 ] || { cat "$work/run/$name.out"; fail "$name: the second start did not hand over (exit $status)"; }
}
# The same, going on while the running Vesper carries it out: the answer
# to a request that opens or closes the warning comes a good while after
# the warning itself, and the countdown runs meanwhile.
handing_over=""
start_hand_over() {  # case arguments...
  local name=$1; shift
  "$wine" ./vesper.exe "$@" </dev/null >"$work/run/$name.out" 2>&1 &
  handing_over=$!
}
finish_hand_over() {  # case
  local status=0
  wait "$handing_over" || status=$?
  [ "$status" = 0 ] || { cat "$work/run/$1.out"; fail "$1: the second start did not hand over (exit $status)"; }
}
relay_shows() { grep -aEq "$1" "$relay"; }
expect_call() {  # case pattern limit what
  wait_for "$3" relay_shows "$2" || {
    grep -aE 'ExitWindowsEx|SetSuspendState|CreateProcessW' "$relay" | head; fail "$1: no $4"; }
  echo "ok: $1 ended in $(grep -aEo "$2[^ ]*" "$relay" | tail -n 1)"
}
window=""
main_window() { window=$(xdotool search --onlyvisible --name '^Vesper$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
# The pointer comes to rest before the button goes down, as a hand's does:
# Wine may see a press that comes with the move before the pointer there.
point_and_click() {  # x y
  xdotool mousemove "$1" "$2"
  sleep 0.5
  xdotool click 1
}

# The shipped actions by their ids in d.db3: 1 关机, 2 重新启动, 3 注销,
# 4 休眠, 5 待机.
# ExitWindowsEx's flags: EWX_LOGOFF 0, EWX_SHUTDOWN 1, EWX_REBOOT 2,
# EWX_FORCE 4, EWX_POWEROFF 8; SetSuspendState's first argument is TRUE
# for hibernation. A BOOLEAN fills only the lowest byte of its register.
hibernated='powrprof\.SetSuspendState\([0-9a-f]*01,'
suspended='powrprof\.SetSuspendState\([0-9a-f]*00,'

# The installer, silently for the current user, in the same prefix (where
# the portable program writes nothing of its own) while the window's cases
# run, since it opens no window: program, Start-menu entry and uninstall
# key; the user's files made in %APPDATA%\vesper at the first start; the
# uninstaller leaves those alone.
install_and_uninstall() {
  local user installed appdata setup uninstall_key
  user="$WINEPREFIX/drive_c/users/$(id -un)"
  installed="$user/AppData/Local/Programs/Vesper"
  appdata="$user/AppData/Roaming/vesper"
  [ ! -e "$appdata" ] || fail "the portable program wrote to %APPDATA%\\vesper"
  setup_made() { grep -q '^Made .*-setup\.exe$' "$work/package.log"; }
  until setup_made; do
    kill -0 "$package" 2>/dev/null || setup_made || { tail -n 30 "$work/package.log"; fail "making the installer failed"; }
    sleep 0.2
  done
  setup=$(sed -n 's/^Made \(.*-setup\.exe\)$/\1/p' "$work/package.log")
  uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vesper'
  "$wine" "$setup" /S /CurrentUser </dev/null || fail "the silent install failed"
  # The installer may go on in a process of its own after this one ends;
  # the uninstall key's last value is its last step.
  key_made() { "$wine" reg query "$uninstall_key" /v NoRepair </dev/null >/dev/null 2>&1; }
  wait_for 60 key_made || fail "no entry in Programs and Features"
  [ -f "$installed/bin/vesper.exe" ] || fail "nothing installed in $installed"
  [ -n "$(find "$user" -name Vesper.lnk)" ] || fail "no Start-menu entry"
  QT_QPA_PLATFORM=offscreen "$wine" "$installed/bin/vesper.exe" --status </dev/null >/dev/null 2>&1 || true
  [ -f "$appdata/config.ini" ] || fail "the first start made no %APPDATA%\\vesper"
  echo "ok: installed silently; the first start made %APPDATA%\\vesper"
  "$wine" "$installed/uninstall.exe" /S /CurrentUser </dev/null || fail "the silent uninstall failed"
  # The uninstaller runs on from a copy of itself; the key is its last step.
  key_gone() { ! "$wine" reg query "$uninstall_key" </dev/null >/dev/null 2>&1; }
  wait_for 60 key_gone || fail "the uninstall entry stayed"
  [ ! -e "$installed/bin/vesper.exe" ] || fail "the uninstaller left the program"
  [ -f "$appdata/config.ini" ] || fail "the uninstaller took the user's files"
  echo "ok: uninstalled silently; the user's files stayed"
}

# The first start, as shipped.
run_program first
wait_for 120 main_window || fail "the window did not open"
install_and_uninstall &
installer=$!
echo "ok: the window opened from \"$folder\""
status=0
"$wine" ./vesper.exe --status </dev/null >"$work/run/status.out" 2>&1 || status=$?
[ "$status" = 0 ] && [ -s "$work/run/status.out" ] || { cat "$work/run/status.out"; fail "--status did not answer (exit $status)"; }
echo "ok: --status answered: $(head -n 1 "$work/run/status.out")"

# The warning, with the shipped lead of 30 s: a countdown handed over that
# is shorter opens it at once, its three buttons along its bottom edge. The
# countdown is as short as still leaves the time to find the warning and
# click it; that nothing is called is then watched until a second past the
# countdown's end.
warning=""
warning_window() {
  warning=$(xdotool search --onlyvisible --name '^Vesper$' 2>/dev/null | grep -vx "$window" | head -n 1)
  [ -n "$warning" ]
}
no_warning() { ! warning_window; }
click_warning() {  # button: 1 立即执行, 3 推迟10分钟, 5 取消 (sixths of the width)
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$warning")"
  point_and_click $((X + WIDTH * $1 / 6)) $((Y + HEIGHT - 24))
}
title_is_plain() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = Vesper ]; }
countdown_seconds=6
start_hand_over warning-cancel --countdown "0:00:0$countdown_seconds" --action poweroff --no-force --start
wait_for 30 warning_window || fail "取消: the warning did not open"
# It is drawn a moment after it is mapped.
sleep 1
click_warning 5
finish_hand_over warning-cancel
echo "ok: a second vesper.exe --countdown ... --start handed over"
wait_for 10 title_is_plain || fail "取消: the countdown went on ($(xdotool getwindowname "$window"))"
wait_for 10 no_warning || fail "取消: the warning stayed open"
echo "ok: a click on the warning's 取消 stopped the countdown"

start_hand_over warning-postpone --countdown "0:00:0$countdown_seconds" --action poweroff --no-force --start
wait_for 30 warning_window || fail "推迟10分钟: the warning did not open"
# The title names the moment the countdown ends, to the second.
title=$(xdotool getwindowname "$window" 2>/dev/null || true)
sleep 1
click_warning 3
finish_hand_over warning-postpone
# Else the countdown began at the latest when the answer came.
countdown_end=$(($(date +%s) + countdown_seconds))
if [[ "$title" =~ ([0-2][0-9]:[0-5][0-9]:[0-5][0-9]) ]]; then
  countdown_end=$(date -d "${BASH_REMATCH[1]}" +%s)
  # Just after midnight, the moment may be today's.
  [ "$countdown_end" -ge $(($(date +%s) - 43200)) ] || countdown_end=$((countdown_end + 86400))
fi
wait_for 10 no_warning || fail "推迟10分钟: the warning stayed open"
"$wine" ./vesper.exe --status </dev/null >"$work/run/postponed.out" 2>&1 || true
grep -q 'postponed' "$work/run/postponed.out" || { cat "$work/run/postponed.out"; fail "推迟10分钟: --status tells no postponed action"; }
# A second past the end of both countdowns: the first stopped, the second
# put off.
while [ "$(date +%s)" -le $((countdown_end + 1)) ]; do sleep 0.2; done
! relay_shows 'user32\.ExitWindowsEx\(' || fail "取消 or 推迟10分钟: ExitWindowsEx was called all the same"
echo "ok: a click on the warning's 推迟10分钟 put the action off: $(head -n 1 "$work/run/postponed.out");" \
  "nothing was called at the end of either countdown"

start_hand_over warning-now --countdown 0:00:25 --action poweroff --no-force --start
wait_for 30 warning_window || fail "立即执行: the warning did not open"
sleep 1
click_warning 1
expect_call "a click on the warning's 立即执行, long before the countdown's end," 'user32\.ExitWindowsEx\(00000009,' 20 "ExitWindowsEx(00000009, ...)"
finish_hand_over warning-now
end_program 立即执行
[ -d "$folder" ] && [ -f "$folder/config.ini" ] || fail "the data files beside the program are gone"

# The window as a user clicks it, on settings of its own: a countdown of
# one second, the shortest there is, with no warning, and the action at
# this place in the list. The clicks land where the dialog template puts
# the controls (the window is 520x408 at 96 dpi, its client area being all
# of it), scaled to the window's size.
# A click at a point of a window given in the template's pixels.
click_at() {  # window template-width template-height x y
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  point_and_click $((X + $4 * WIDTH / $2)) $((Y + $5 * HEIGHT / $3))
}
click_start() { click_at "$window" 520 408 58 330; }
click_force() { click_at "$window" 520 408 389 279; }

# The added program, stored with '/' as the program picker of Qt gives it.
wait "$helper_compiler" || { cat "$work/run/helper.log"; fail "the helper program did not build"; }
helper_folder="$folder/程序 it's"
mkdir -p "$helper_folder"
cp "$helper_build" "$helper_folder/helper.exe"
helper_path="Z:$helper_folder/helper.exe"
helper_id=$(/usr/bin/python3 - "$folder/d.db3" "$helper_path" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(db.execute("insert into action (aname, run) values (?, ?)", ("helper", sys.argv[2])).lastrowid)
db.commit()
PY
) || fail "the program could not be added to d.db3"
keys=$(printf 'isCountdown=1\nCountdownTimeH=0\nCountdownTimeM=0\nCountdownTimeS=1\nCurrentActionId=%s\nIsForceClose=0\nWarnSeconds=0\n' "$helper_id")
# One [Global] section: these keys in place of the shipped ones.
grep -Ev '^(WarnSeconds|CurrentAction|CurrentActionId|isCountdown|CountdownTime[HMS]|IsForceClose)=' "$work/run/config.ini.shipped" |
  awk -v keys="$keys" '{ print } /^\[Global\]/ { print keys }' >"$folder/config.ini"
run_program clicks
wait_for 120 main_window || fail "the window for the clicks did not open"
sleep 1
click_start
wait_for 60 test -s "$helper_folder/started.txt" || {
  grep -a CreateProcessW "$relay" | tail -n 3; fail "the program action did not start the program"; }
echo "ok: a click on 开始 with an added program started it: $(cat "$helper_folder/started.txt")"

# The window's fields set from the command line, then 开始 clicked.
hand_over click-poweroff --countdown 0:00:01 --action poweroff --no-force
sleep 0.5
click_start
expect_call "a click on 开始 with 关机" 'user32\.ExitWindowsEx\(00000009,' 30 "ExitWindowsEx(00000009, ...)"
wait_for 10 title_is_plain || fail "关机: the window did not come back to rest ($(xdotool getwindowname "$window"))"
click_force
sleep 1
click_start
expect_call "a click on 强制关闭程序, then on 开始" 'user32\.ExitWindowsEx\(0000000d,' 30 "ExitWindowsEx(0000000d, ...)"
grep -q '^IsForceClose=1' "$folder/config.ini" || fail "the click on 强制关闭程序 was not stored"

# The other actions, each a countdown of one second from a command line:
# one handed over to this window, the others each starting Vesper, in a
# copy of the folder (one folder, one Vesper), all at once.
others=()
start_copy() {  # case action
  local copy="$work/run/Vesper $1 it's"
  rm -rf "$copy"
  cp -a "$folder" "$copy"
  (cd "$copy" && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;wineboot.exe=d" WINEDEBUG=+relay \
     exec "$wine" ./vesper.exe --countdown 0:00:01 --action "$2" --no-force --start \
     </dev/null >"$work/run/$1.out" 2>"$work/run/relay-$1.log") &
  others+=($!)
  disown $!
}
start_copy suspend suspend
start_copy logoff logoff
start_copy restart restart
hand_over hibernate --countdown 0:00:01 --action hibernate --start
expect_call "the countdown handed over with 休眠" "$hibernated" 30 "SetSuspendState(TRUE, ...)"
relay="$work/run/relay-suspend.log"
expect_call "vesper.exe --countdown ... --action suspend --start" "$suspended" 30 "SetSuspendState(FALSE, ...)"
relay="$work/run/relay-logoff.log"
expect_call "vesper.exe --countdown ... --action logoff --start" 'user32\.ExitWindowsEx\(00000000,' 30 "ExitWindowsEx(00000000, ...)"
relay="$work/run/relay-restart.log"
expect_call "vesper.exe --countdown ... --action restart --start" 'user32\.ExitWindowsEx\(00000002,' 30 "ExitWindowsEx(00000002, ...)"
kill "${others[@]}" 2>/dev/null || true
wait "$installer" || exit 1
end_program clicks

exit 0
