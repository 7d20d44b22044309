#!/usr/bin/env bash
# What Vesper costs while it waits, side by side with the floor: a bare Qt
# window repainting one widget ten times a second (bench/floor/floor.cpp,
# built here with the same compiler and Qt).
#
#   ./scripts/bench-idle.sh [--wayland] [--seconds N] [path/to/vesper]
#
# For each program, in one run: the peak resident memory once it has
# started (before anything is pressed); then, while a 10-minute countdown
# runs, the CPU used and the wake-ups per second with the window on screen
# and out of sight. Vesper goes out of sight with `vesper --hide` (into the
# notification area), the floor is minimised. Wake-ups are the context
# switches of every thread of the process; the main thread's own are given
# after them. N seconds are sampled for each (default 60).
#
# Under X11 this runs on a virtual display (Xvfb) with openbox as window
# manager and trayer as the notification area; with --wayland as the
# client of a private headless weston, with a notification area on the
# session bus (python3-dbusmock plays a StatusNotifierWatcher). The
# program runs from a temporary folder with copies of its data files, so
# the installed settings are never touched; everything started here is
# gone when the script ends. Missing tools are installed with apt-get.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
display=x11
seconds=60
while [ $# -gt 0 ]; do
  case "$1" in
    --wayland) display=wayland; shift ;;
    --seconds) seconds="$2"; shift 2 ;;
    *) break ;;
  esac
done
exe="$(realpath "${1:-$root/build/bin/vesper}")"
floor="$root/build-bench/floor/vesper-floor"

if [ -z "${VESPER_BENCH_INSIDE:-}" ]; then
  [ -x "$exe" ] || { echo "no program at $exe; build it first (./scripts/build.sh)" >&2; exit 1; }
  needed=()
  for tool in xvfb-run:xvfb xdotool:xdotool openbox:openbox trayer:trayer weston:weston \
              dbus-run-session:dbus-daemon pkg-config:pkg-config g++:g++; do
    command -v "${tool%%:*}" >/dev/null || needed+=("${tool#*:}")
  done
  /usr/bin/python3 -c 'import dbusmock' 2>/dev/null || needed+=(python3-dbusmock)
  if [ ${#needed[@]} -gt 0 ]; then
    echo "installing ${needed[*]}" >&2
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${needed[@]}" >/dev/null
  fi

  # The floor, built as Qt programs are: position-independent, optimised.
  mkdir -p "$(dirname "$floor")"
  if [ ! -x "$floor" ] || [ "$root/bench/floor/floor.cpp" -nt "$floor" ]; then
    # shellcheck disable=SC2046
    g++ -std=c++17 -O2 -fPIC "$root/bench/floor/floor.cpp" -o "$floor" $(pkg-config --cflags --libs Qt6Widgets)
  fi

  export VESPER_BENCH_INSIDE=1
  if [ "$display" = x11 ]; then
    exec timeout --kill-after=10 $((seconds * 4 + 180)) \
      xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" dbus-run-session -- "$0" --seconds "$seconds" "$exe"
  fi
  exec timeout --kill-after=10 $((seconds * 4 + 180)) \
    "$root/scripts/with-weston.sh" dbus-run-session -- "$0" --wayland --seconds "$seconds" "$exe"
fi

folder="$(mktemp -d "${TMPDIR:-/tmp}/vesper-bench-XXXXXX")"
helpers=()
pid=""
cleanup() {
  [ -z "$pid" ] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  for helper in "${helpers[@]}"; do
    kill "$helper" 2>/dev/null || true
    wait "$helper" 2>/dev/null || true
  done
  rm -rf "$folder"
}
trap cleanup EXIT

# The desktop around the programs.
if [ "$display" = x11 ]; then
  openbox >/dev/null 2>&1 &
  helpers+=($!)
  sleep 1
  trayer --edge top --align right --widthtype request --heighttype pixel --height 24 >/dev/null 2>&1 &
  helpers+=($!)
  tray="trayer (XEmbed), openbox"
  for _ in $(seq 50); do
    xdotool search --class trayer >/dev/null 2>&1 && break
    sleep 0.1
  done
else
  /usr/bin/python3 -m dbusmock --session org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.kde.StatusNotifierWatcher >/dev/null 2>&1 &
  helpers+=($!)
  watcher=(dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher)
  for _ in $(seq 50); do
    "${watcher[@]}" org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 && break
    sleep 0.1
  done
  mock=org.freedesktop.DBus.Mock
  "${watcher[@]}" $mock.AddMethod string:org.kde.StatusNotifierWatcher string:RegisterStatusNotifierItem \
    string:s string: string: >/dev/null
  "${watcher[@]}" $mock.AddMethod string:org.kde.StatusNotifierWatcher string:RegisterStatusNotifierHost \
    string:s string: string: >/dev/null
  "${watcher[@]}" $mock.AddProperty string:org.kde.StatusNotifierWatcher \
    string:IsStatusNotifierHostRegistered variant:boolean:true >/dev/null
  "${watcher[@]}" $mock.AddProperty string:org.kde.StatusNotifierWatcher string:ProtocolVersion \
    variant:int32:0 >/dev/null
  tray="StatusNotifierWatcher on the session bus, headless weston"
fi

exedir="$(dirname "$exe")"
cp "$exe" "$folder/vesper"
for data in d.db3 monthly.db3; do
  cp "$exedir/$data" "$folder/" || { echo "no $data beside $exe" >&2; exit 1; }
done
# A 10-minute countdown of the action that does nothing, should it ever run out.
awk '{ print } /^\[Global\]/ && !done { print "isCountdown=1\nCountdownTimeH=0\nCountdownTimeM=10\nCountdownTimeS=0\nCurrentAction=5"; done = 1 }' \
  "$root/resources/config.ini" >"$folder/config.ini"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Each thread's switches and CPU time in nanoseconds ("tid switches ns"
# lines), and the main thread's switches. A thread may end or start between
# two looks: the difference is taken thread by thread, a new one counting
# from zero. The scheduler's own count of CPU time is used, as the clock
# ticks of /proc/PID/stat are far too coarse for a program that hardly runs.
switches() {
  for task in /proc/"$pid"/task/*; do
    { awk -v tid="${task##*/}" '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { printf "%s %d ", tid, n }' \
        "$task/status" && awk '{ print $1 }' "$task/schedstat"; } 2>/dev/null || true
  done
}
switched() { awk -v f="$3" 'NR == FNR { before[$1] = $f; next } NF >= 3 { n += $f - ($1 in before ? before[$1] : 0) } END { printf "%d", n }' "$1" "$2"; }
main_switches() { awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }' "/proc/$pid/status"; }
peak_mb() { awk '/^VmHWM/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }

# Samples the running $pid for $seconds: "CPU% wake-ups/s main-thread-wake-ups/s".
sample() {
  local m0 t0 m1 t1
  switches >"$folder/before"; m0=$(main_switches); t0=$(now_ms)
  sleep "$seconds"
  switches >"$folder/after"; m1=$(main_switches); t1=$(now_ms)
  awk -v ns="$(switched "$folder/before" "$folder/after" 3)" -v s="$(switched "$folder/before" "$folder/after" 2)" \
      -v m=$((m1 - m0)) -v ms=$((t1 - t0)) \
    'BEGIN { secs = ms / 1000; printf "%.3f %.2f %.2f", 100 * ns / 1e9 / secs, s / secs, m / secs }'
}

stop() {
  [ -z "$pid" ] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  pid=""
}

vesper() { timeout 10 "$folder/vesper" "$@" >/dev/null 2>>"$folder/stderr"; }

# Vesper: started as a user starts it, then Start through the command line
# (a second start hands it over), then into the notification area.
"$folder/vesper" >/dev/null 2>"$folder/stderr" &
pid=$!
for _ in $(seq 100); do
  vesper --status && break
  kill -0 "$pid" 2>/dev/null || { echo "vesper ended at start:" >&2; cat "$folder/stderr" >&2; exit 1; }
  sleep 0.1
done
sleep 3
vesper_peak=$(peak_mb)
vesper --start || { echo "vesper --start failed:" >&2; cat "$folder/stderr" >&2; exit 1; }
sleep 2
read -r vesper_shown_cpu vesper_shown_wake vesper_shown_main <<<"$(sample)"
vesper --hide || { echo "vesper --hide failed:" >&2; cat "$folder/stderr" >&2; exit 1; }
sleep 2
read -r vesper_hidden_cpu vesper_hidden_wake vesper_hidden_main <<<"$(sample)"
counting=no
timeout 10 "$folder/vesper" --status 2>/dev/null | grep -q countdown && counting=yes
stop

# The floor, shown and then minimised.
"$floor" >/dev/null 2>&1 &
pid=$!
sleep 3
floor_peak=$(peak_mb)
read -r floor_shown_cpu floor_shown_wake floor_shown_main <<<"$(sample)"
stop
"$floor" --minimised >/dev/null 2>&1 &
pid=$!
sleep 3
read -r floor_hidden_cpu floor_hidden_wake floor_hidden_main <<<"$(sample)"
stop

printf 'program:  %s\n' "$exe"
printf 'display:  %s; notification area: %s\n' "$([ "$display" = x11 ] && echo "X11 (Xvfb)" || echo Wayland)" "$tray"
printf 'sampled:  %s s each; a 10-minute countdown running (Vesper still counting at the end: %s)\n\n' \
  "$seconds" "$counting"
printf '%-28s %-34s %-34s\n' "" "Vesper" "floor (bare Qt, 10 repaints/s)"
printf '%-28s %-34s %-34s\n' "out of sight" \
  "${vesper_hidden_cpu} %, ${vesper_hidden_wake}/s (main ${vesper_hidden_main}/s)" \
  "${floor_hidden_cpu} %, ${floor_hidden_wake}/s (main ${floor_hidden_main}/s)"
printf '%-28s %-34s %-34s\n' "shown" \
  "${vesper_shown_cpu} %, ${vesper_shown_wake}/s (main ${vesper_shown_main}/s)" \
  "${floor_shown_cpu} %, ${floor_shown_wake}/s (main ${floor_shown_main}/s)"
printf '%-28s %-34s %-34s\n' "peak memory at start" "${vesper_peak} MB" "${floor_peak} MB"
printf '\nCPU in %% of one core, all threads (the scheduler'"'"'s count); wake-ups are context switches of all threads per second.\n'
printf 'Out of sight: Vesper in the notification area (vesper --hide), the floor minimised.\n'
