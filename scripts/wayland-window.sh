# Sourced by the scripts that run Vesper under weston (measure.sh,
# screenshots.sh). A Wayland compositor tells no outsider where a window is
# or whether it is on screen; started with WAYLAND_DEBUG=server it logs every
# request of its clients, and a window is on screen once its first picture
# is committed.

# wayland_window_shown LOG FROM [TITLE]: prints the stamp of the commit that
# first put a picture on the window called TITLE (default Vesper), among the
# log's lines after the first FROM, or nothing yet. The stamp is the wall
# clock in microseconds, cut to 32 bits and printed as milliseconds.
wayland_window_shown() {
  awk -v from="$2" -v title="${3:-Vesper}" '
    NR <= from { next }
    /\.get_xdg_surface\(/ {
      x = $0; sub(/.*new id xdg_surface@/, "", x); sub(/,.*/, "", x)
      w = $0; sub(/.*wl_surface@/, "", w); sub(/\).*/, "", w)
      surface[x] = w; next
    }
    /\.get_toplevel\(/ {
      x = $0; sub(/.*xdg_surface@/, "", x); sub(/\..*/, "", x)
      t = $0; sub(/.*xdg_toplevel@/, "", t); sub(/\).*/, "", t)
      toplevel[t] = surface[x]; next
    }
    index($0, ".set_title(\"" title "\")") { t = $0; sub(/.*xdg_toplevel@/, "", t); sub(/\..*/, "", t); want = toplevel[t]; next }
    want != "" && index($0, "wl_surface@" want ".attach(wl_buffer@") { attached = 1; next }
    attached && index($0, "wl_surface@" want ".commit()") {
      stamp = $0; sub(/^\[ */, "", stamp); sub(/\].*/, "", stamp); print stamp; exit
    }' "$1"
}

# wayland_stamp_to_ns STAMP: the wall clock in nanoseconds of a stamp from
# the last 71 minutes: the latest moment before now with those low bits.
wayland_stamp_to_ns() {
  local now_us low behind
  now_us=$(( $(date +%s%N) / 1000 ))
  low=$(awk -v stamp="$1" 'BEGIN { printf "%.0f", stamp * 1000 }')
  behind=$(( (now_us % 4294967296 - low + 4294967296) % 4294967296 ))
  echo $(( (now_us - behind) * 1000 ))
}
