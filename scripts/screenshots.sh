#!/usr/bin/env bash
# Takes pictures of Vesper on a virtual X display, or with --wayland as a
# client of a private headless Wayland compositor (weston), the way a new
# user sees it:
#
#   ./scripts/screenshots.sh [--wayland] OUTDIR [path/to/vesper]
#
# Writes into OUTDIR (made if missing):
#   counting.png        the main window while a countdown runs
#   monthly-C.png       the by-month page in the C locale
#   monthly-zh_CN.png   the by-month page in the zh_CN.UTF-8 locale
#   yearly-C.png        the by-year page with its date picker, C locale
#   yearly-zh_CN.png    the same in the zh_CN.UTF-8 locale
#   yearly-open.png     the picker's calendar dropped down (zh_CN.UTF-8;
#                       X11 only: it needs a click, and a Wayland compositor
#                       takes no clicks from scripts)
#   add-program-zh_CN.png  the dialog of "增加动作", opened on /usr/bin and
#                       listing the programs there (zh_CN.UTF-8; X11 only,
#                       it needs a click too)
#   warning-zh_CN.png   the warning before the action, with its three
#                       buttons, over the main window (zh_CN.UTF-8); its lead
#                       is long, so it counts "还剩 49 分 5x 秒"
#   before-clock-zh_CN.png, before-countdown-zh_CN.png,
#   before-program-zh_CN.png, before-idle-zh_CN.png
#                       the main window before Start for each 执行时机, with
#                       the line that says what Start would do and only that
#                       kind's controls live (zh_CN.UTF-8)
#   picker-zh_CN.png    the list of running programs of "选择…", programs with
#                       a window first (zh_CN.UTF-8). Under X11 it is opened
#                       with a click; under Wayland, where scripts cannot
#                       click, the picker is shown by the small program
#                       show_picker that the tests build (build/tests/bin),
#                       with the title bar Vesper draws where weston draws none
#
# VESPER_SCREEN sets the virtual screen (default 1280x1024x24).
# Each picture comes from a fresh run in a temporary folder with copies of
# the program and its data files, so the installed settings are never
# touched. Needs xvfb (xvfb-run), xdotool and a C++ compiler with Qt's
# headers, all of which scripts/install-deps.sh installs; under Wayland
# weston and qt6-wayland instead of xvfb and xdotool, and Start is pressed
# through the command line (vesper --start). The Chinese locale is made in
# the temporary folder when the system has not got it.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
display=x11
if [ "${1:-}" = "--wayland" ]; then
  display=wayland
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: $0 [--wayland] OUTDIR [path/to/vesper]" >&2
  exit 2
fi
mkdir -p "$1"
outdir="$(realpath "$1")"
exe="$(realpath "${2:-$root/build/bin/vesper}")"

if [ -z "${VESPER_SCREENSHOTS_INSIDE:-}" ]; then
  if [ "$display" = x11 ]; then
    tools=(xvfb-run xdotool c++ pkg-config)
  else
    tools=(weston weston-screenshooter c++ pkg-config)
  fi
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "screenshots.sh needs $tool (./scripts/install-deps.sh)" >&2; exit 1; }
  done
  [ -x "$exe" ] || { echo "no program at $exe; build it first (./scripts/build.sh)" >&2; exit 1; }
  export VESPER_SCREENSHOTS_INSIDE=1
  if [ "$display" = x11 ]; then
    exec timeout --kill-after=10 300 \
      xvfb-run -a -s "-screen 0 ${VESPER_SCREEN:-1280x1024x24} -nolisten tcp" "$0" "$outdir" "$exe"
  fi
  # The compositor logs its clients' requests, which tell when the window is
  # on screen (scripts/wayland-window.sh).
  VESPER_SCREENSHOTS_LOG="$(mktemp "${TMPDIR:-/tmp}/vesper-shots-weston-XXXXXX.log")"
  export VESPER_SCREENSHOTS_LOG
  WAYLAND_DEBUG=server exec timeout --kill-after=10 300 \
    "$root/scripts/with-weston.sh" --pictures --log "$VESPER_SCREENSHOTS_LOG" "$0" --wayland "$outdir" "$exe"
fi
# shellcheck source=scripts/wayland-window.sh
. "$root/scripts/wayland-window.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/vesper-shots-XXXXXX")"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  [ -z "${VESPER_SCREENSHOTS_LOG:-}" ] || rm -f "$VESPER_SCREENSHOTS_LOG"
}
trap cleanup EXIT

# The grabber is a few lines of Qt, built here with the compiler and Qt that
# build Vesper.
c++ -std=c++17 -fPIC -O1 $(pkg-config --cflags Qt6Gui) "$root/scripts/grab_window.cpp" \
  $(pkg-config --libs Qt6Gui) -o "$work/grab_window"

# glibc finds a locale it has not got installed in LOCPATH.
locpath=""
if ! locale -a 2>/dev/null | grep -qix 'zh_CN\.utf-\?8'; then
  mkdir -p "$work/locales"
  localedef -i zh_CN -f UTF-8 "$work/locales/zh_CN.UTF-8" 2>/dev/null || [ -e "$work/locales/zh_CN.UTF-8/LC_CTYPE" ] \
    || { echo "could not make the zh_CN.UTF-8 locale (apt-get install locales)" >&2; exit 1; }
  locpath="$work/locales"
fi

exedir="$(dirname "$exe")"

# launch LOCALE SETTINGS...: runs the program in a fresh folder, the given
# lines added to the [Global] section of its settings file, and waits for
# its window; leaves the process in $pid and, under X11, the window in
# $window with its size in $WIDTH and $HEIGHT.
launch() {
  local locale=$1
  shift
  local folder="$work/run"
  rm -rf "$folder"
  mkdir -p "$folder"
  cp "$exe" "$folder/vesper"
  cp "$exedir/d.db3" "$exedir/monthly.db3" "$folder/"
  local extra
  extra="$(printf '%s\\n' "$@")"
  awk -v extra="$extra" '{ print } /^\[Global\]/ && !done { printf "%s", extra; done = 1 }' \
    "$root/resources/config.ini" | sed 's/\\n/\n/g' >"$folder/config.ini"
  local env=(LANG="$locale" LC_ALL="$locale" LANGUAGE=)
  case "$locale" in zh_CN*) [ -n "$locpath" ] && env+=(LOCPATH="$locpath") ;; esac
  local log_from=0
  [ "$display" = x11 ] || log_from=$(wc -l <"$VESPER_SCREENSHOTS_LOG")
  env "${env[@]}" "$folder/vesper" >/dev/null 2>"$work/stderr" &
  pid=$!
  window=""
  for _ in $(seq 100); do
    if [ "$display" = x11 ]; then
      window="$(xdotool search --onlyvisible --pid "$pid" --name '^Vesper$' 2>/dev/null | head -n1 || true)"
    else
      window="$(wayland_window_shown "$VESPER_SCREENSHOTS_LOG" "$log_from")"
    fi
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "Vesper ended before showing its window:" >&2; cat "$work/stderr" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window after 10 s" >&2; exit 1; }
  [ "$display" = x11 ] && eval "$(xdotool getwindowgeometry --shell "$window")"
  sleep 0.5
}

stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

# The main window's size in dialog units, from its template.
dlu_size="$(grep -o '"size": *\[[0-9]*, *[0-9]*\]' "$root/resources/dialogs/102.json" | head -n1 | tr -dc '0-9,')"
dlu_width=${dlu_size%%,*}
dlu_height=${dlu_size##*,}

# Clicks a point given in the main window's dialog units, plus pixels for
# what sits at a fixed pixel offset (the pages inside the tabs).
click_at() {
  local x=$(( WIDTH * $1 / dlu_width + ${3:-0} )) y=$(( HEIGHT * $2 / dlu_height + ${4:-0} ))
  xdotool mousemove --window "$window" "$x" "$y" click 1
}

# window_named PATTERN: waits for a shown window of the program whose title
# matches PATTERN and puts it in $window (X11).
window_named() {
  window=""
  for _ in $(seq 50); do
    window="$(xdotool search --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  echo "no window named $1 after 5 s" >&2
  exit 1
}

# grab NAME: the window, or with "all" every window of the program (a
# dropped-down calendar is a window of its own) cut from the screen.
grab() {
  local name=$1
  if [ "$display" = wayland ]; then
    # The compositor saves the whole screen into the current folder.
    rm -rf "$work/shot"
    mkdir -p "$work/shot"
    (cd "$work/shot" && weston-screenshooter) || { echo "weston-screenshooter failed" >&2; exit 1; }
    mv "$work/shot"/*.png "$outdir/$name.png"
    "$work/grab_window" --crop "$outdir/$name.png"
  elif [ "${2:-}" = all ]; then
    local left=100000 top=100000 right=0 bottom=0 w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      [ "$X" -lt "$left" ] && left=$X
      [ "$Y" -lt "$top" ] && top=$Y
      [ $((X + WIDTH)) -gt "$right" ] && right=$((X + WIDTH))
      [ $((Y + HEIGHT)) -gt "$bottom" ] && bottom=$((Y + HEIGHT))
    done
    "$work/grab_window" 0 "$outdir/$name.png" "$left" "$top" $((right - left)) $((bottom - top))
  else
    "$work/grab_window" "$window" "$outdir/$name.png"
  fi
  echo "$outdir/$name.png"
}

# A countdown of 45 minutes, running for a moment.
launch C.UTF-8 isCountdown=1 CountdownTimeH=0 CountdownTimeM=45 CountdownTimeS=0 CurrentAction=5
if [ "$display" = x11 ]; then
  click_at 34 189
else
  LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout 10 "$work/run/vesper" --start >/dev/null \
    || { echo "vesper --start failed" >&2; exit 1; }
fi
sleep 1.5
grab counting
stop

for locale in C zh_CN.UTF-8; do
  launch "$locale" isCountdown=0 TABSel=2
  grab "monthly-${locale%%.*}"
  stop
done

# The picker sits at 117, 29 (67 x 14) on the page, the page 4, 28 pixels
# into the tabs, the tabs at 7, 7: its drop-down button is near 187, 43.
for locale in C zh_CN.UTF-8; do
  launch "$locale" isCountdown=0 TABSel=3
  grab "yearly-${locale%%.*}"
  [ "$locale" = C ] && { stop; continue; }
  if [ "$display" = wayland ]; then
    echo "yearly-open.png left out: it needs a click, which weston takes from no script" >&2
    stop
    continue
  fi
  click_at 187 43 4 28
  sleep 0.5
  grab yearly-open all
  stop
done

# "增加动作" sits at 162, 153 (50 x 14). The dialog lists /usr/bin, which
# takes it a moment.
if [ "$display" = wayland ]; then
  echo "add-program-zh_CN.png left out: it needs a click, which weston takes from no script" >&2
else
  launch zh_CN.UTF-8 isCountdown=0
  click_at 187 160
  window_named '^Open File$'
  sleep 1.5
  grab add-program-zh_CN all
  stop
fi

# The warning opens at Start when less time is left than its lead. The
# countdown is long enough that the power-off it warns of can never come:
# the program is stopped well within the script's own time limit.
launch zh_CN.UTF-8 isCountdown=1 CountdownTimeH=0 CountdownTimeM=50 CountdownTimeS=0 CurrentAction=0 WarnSeconds=3600
if [ "$display" = x11 ]; then
  click_at 34 189
  sleep 0.5
  # The main window's title now names the action; the warning's is Vesper.
  window_named '^Vesper$'
  sleep 0.5
  grab warning-zh_CN all
else
  env LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 ${locpath:+LOCPATH="$locpath"} timeout 10 "$work/run/vesper" --start >/dev/null \
    || { echo "vesper --start failed" >&2; exit 1; }
  sleep 1
  grab warning-zh_CN all
fi
stop

# Each 执行时机 before Start: the line under it says what Start would do.
for kind in clock countdown program idle; do
  case "$kind" in
    clock) settings=(isCountdown=0 TABSel=0 Trigger=) ;;
    countdown) settings=(isCountdown=1 CountdownTimeH=0 CountdownTimeM=45 CountdownTimeS=0 Trigger=) ;;
    program) settings=(Trigger=AfterExit AfterExitTarget=firefox) ;;
    idle) settings=(Trigger=AfterIdle AfterIdleMinutes=30) ;;
  esac
  launch zh_CN.UTF-8 CurrentAction=0 "${settings[@]}"
  grab "before-$kind-zh_CN"
  stop
done

# "选择…" sits at 240, 201 (48 x 14).
if [ "$display" = x11 ]; then
  launch zh_CN.UTF-8 CurrentAction=0 Trigger=AfterExit
  click_at 264 208
  window_named '^选择程序$'
  sleep 0.5
  grab picker-zh_CN all
  stop
else
  show_picker="$root/build/tests/bin/show_picker"
  if [ -x "$show_picker" ]; then
    log_from=$(wc -l <"$VESPER_SCREENSHOTS_LOG")
    env LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 ${locpath:+LOCPATH="$locpath"} "$show_picker" >/dev/null 2>"$work/stderr" &
    pid=$!
    for _ in $(seq 100); do
      [ -n "$(wayland_window_shown "$VESPER_SCREENSHOTS_LOG" "$log_from" "选择程序")" ] && break
      sleep 0.1
    done
    sleep 0.5
    grab picker-zh_CN
    stop
  else
    echo "picker-zh_CN.png left out: build the tests first ($show_picker)" >&2
  fi
fi
