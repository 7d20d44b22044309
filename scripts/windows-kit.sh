#!/usr/bin/env bash
# Builds the Windows kit Vesper is cross-built against: Qt base (Core, Gui,
# Widgets, Network, Test and the windows, offscreen and minimal platform
# plugins) and SQLite, for 64-bit Windows with MinGW-w64's posix-thread
# compiler, from the same Debian source packages as the Qt and SQLite the
# Linux build links.
#
#   scripts/windows-kit.sh [--print-dir]
#
# The kit lives outside the checkout, in
#   ${VESPER_KIT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vesper}/windows-kit-KEY
# where KEY names the versions and this script's own content, so that a
# change here or a new Qt or SQLite gives a new kit and an old one is never
# reused by mistake. It is built once; later runs find it at once. Only a
# complete build writes the kit's "finished" mark (written to a temporary
# name and renamed, so it is all there or not there): an interrupted build is
# thrown away and started again by the next run.
#
# Standard output gets one line, the kit's folder (the only thing on it with
# --print-dir); progress goes to standard error. The full build log stays in
# the work folder beside the kit while the build runs, and is kept in the
# kit as build.log.
#
# VESPER_KIT_JOBS sets how many compilers run at once (default: the number
# of cores, at most 8).
#
# Exit status: 0 with the kit ready; 1 when a step failed (the step and the
# end of its log are shown).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
script="$root/scripts/windows-kit.sh"

print_only=0
[ "${1:-}" = "--print-dir" ] && print_only=1

say() { [ "$print_only" = 1 ] || echo "windows-kit: $*" >&2; }
fail() { echo "windows-kit: $*" >&2; exit 1; }

cache=${VESPER_KIT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vesper}

source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true
}
qt_version=$(source_version qt6-base-dev)
sqlite_version=$(source_version libsqlite3-dev)
gcc_version=$(source_version g++-mingw-w64-x86-64-posix)
[ -n "$qt_version" ] || fail "qt6-base-dev is not installed (scripts/install-deps.sh installs it)"
[ -n "$sqlite_version" ] || fail "libsqlite3-dev is not installed (scripts/install-deps.sh installs it)"
[ -n "$gcc_version" ] || fail "g++-mingw-w64-x86-64-posix is not installed (scripts/install-deps.sh installs it)"

script_hash=$(sha256sum "$script" | cut -c1-12)
tidy() { printf '%s' "$1" | tr -c 'A-Za-z0-9.' '_'; }
key="qt$(tidy "${qt_version%%+*}")-sqlite$(tidy "${sqlite_version%%-*}")-$script_hash"
kit="$cache/windows-kit-$key"
finished="$kit/.finished"

if [ "$print_only" = 1 ]; then
  echo "$kit"
  exit 0
fi
if [ -f "$finished" ]; then
  say "kit ready in $kit"
  echo "$kit"
  exit 0
fi

# Two runs at once (a test run and a package build, say) would build into the
# same folder: the second waits for the first and then finds its kit.
mkdir -p "$cache"
exec 9>"$cache/windows-kit-$key.lock"
if ! flock -n 9; then
  say "another run is building the kit; waiting for it"
  flock 9
fi
if [ -f "$finished" ]; then
  say "kit ready in $kit"
  echo "$kit"
  exit 0
fi

for tool in x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres \
            cmake ninja apt-get dpkg-source; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/install-deps.sh installs it)"
done
[ -x /usr/lib/qt6/libexec/moc ] || fail "Qt's host tools are missing (package qt6-base-dev-tools)"

jobs=${VESPER_KIT_JOBS:-$(nproc)}
[ "$jobs" -gt 8 ] && jobs=8

work="$cache/windows-kit-$key.work"
rm -rf "$kit" "$work"
mkdir -p "$kit" "$work"
log="$work/build.log"
: >"$log"
started=$(date +%s)

# Runs one step with its output in the log; on failure shows the log's end.
step() {
  local what=$1
  shift
  say "$what ($(( ($(date +%s) - started) / 60 )) min so far)"
  echo "=== $what" >>"$log"
  if ! "$@" >>"$log" 2>&1 </dev/null; then
    tail -n 40 "$log" >&2
    fail "$what failed; the whole log is $log"
  fi
}

# --- Sources -----------------------------------------------------------------
# The machine's own apt sources, turned into deb-src entries in a private apt
# configuration: the system's sources, lists and cache stay as they are.
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"
: >"$apt_dir/sources.list"
shopt -s nullglob
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt_dir/sources.list"
done
for f in /etc/apt/sources.list.d/*.sources; do
  sed -E 's/^Types:.*/Types: deb-src/I' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
shopt -u nullglob
apt_options=(
  -o Dir::Etc::SourceList="$apt_dir/sources.list"
  -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State="$apt_dir/state"
  -o Dir::State::status=/var/lib/dpkg/status
  -o Dir::Cache="$apt_dir/cache"
  -o APT::Sandbox::User="$(id -un)"
)
step "reading the source index" apt-get "${apt_options[@]}" update
mkdir -p "$work/src"
fetch_source() {
  (cd "$work/src" && apt-get "${apt_options[@]}" source "$1=$2")
}
step "fetching qt6-base $qt_version" fetch_source qt6-base "$qt_version"
step "fetching sqlite3 $sqlite_version" fetch_source sqlite3 "$sqlite_version"
qt_src=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
sqlite_src=$(find "$work/src" -maxdepth 1 -type d -name 'sqlite3-*' | head -n 1)
[ -n "$qt_src" ] && [ -n "$sqlite_src" ] || fail "the unpacked sources are not in $work/src"

# --- Toolchain ---------------------------------------------------------------
# Kept in the kit: Qt's own toolchain file (lib/cmake/Qt6/qt.toolchain.cmake)
# loads this one by its path.
cat >"$kit/mingw-w64-x86_64-posix.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# --- SQLite ------------------------------------------------------------------
# One DLL from the amalgamation, with the options Debian builds its library
# with that matter to the program (foreign keys on by default are not among
# them: the program asks for what it needs).
sqlite_build="$work/sqlite"
mkdir -p "$sqlite_build" "$kit/sqlite/include" "$kit/sqlite/lib" "$kit/sqlite/bin"
build_sqlite() {
  local amalgamation
  amalgamation=$(find "$sqlite_src" -name sqlite3.c -path '*amalgamation*' | head -n 1)
  if [ -z "$amalgamation" ]; then
    (cd "$sqlite_build" && "$sqlite_src/configure" >/dev/null && make sqlite3.c)
    amalgamation="$sqlite_build/sqlite3.c"
  fi
  local dir
  dir=$(dirname "$amalgamation")
  x86_64-w64-mingw32-gcc-posix -O2 -shared \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -DSQLITE_SECURE_DELETE \
    -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_WIN32_MALLOC \
    -o "$kit/sqlite/bin/sqlite3.dll" "$amalgamation" \
    -Wl,--out-implib,"$kit/sqlite/lib/libsqlite3.dll.a"
  cp "$dir/sqlite3.h" "$dir/sqlite3ext.h" "$kit/sqlite/include/"
}
step "building SQLite $sqlite_version" build_sqlite

# --- Qt ----------------------------------------------------------------------
qt_build="$work/qt"
qt_configure() {
  cmake -S "$qt_src" -B "$qt_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$kit/mingw-w64-x86_64-posix.cmake" \
    -DCMAKE_INSTALL_PREFIX="$kit" \
    -DCMAKE_BUILD_TYPE=Release \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DQT_BUILD_EXAMPLES_BY_DEFAULT=OFF -DQT_BUILD_TESTS_BY_DEFAULT=OFF \
    -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_opengl=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_sql_sqlite=OFF \
    -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF \
    -DFEATURE_androiddeployqt=OFF
}
step "configuring Qt $qt_version" qt_configure

# Ninja's own progress line ([done/total]) is shown every few seconds.
qt_make() {
  local status_file="$work/qt-build.status"
  (cmake --build "$qt_build" --parallel "$jobs"; echo $? >"$status_file") >>"$log" 2>&1 &
  local builder=$!
  while kill -0 "$builder" 2>/dev/null; do
    sleep 20
    local line
    line=$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 || true)
    [ -n "$line" ] && say "building Qt $line ($(( ($(date +%s) - started) / 60 )) min)"
  done
  wait "$builder" || true
  [ "$(cat "$status_file" 2>/dev/null)" = 0 ]
}
say "building Qt with $jobs jobs: about 11 minutes on 6 cores, 35 on 2"
if ! qt_make; then
  tail -n 40 "$log" >&2
  fail "building Qt failed; the whole log is $log"
fi
step "installing Qt into the kit" cmake --install "$qt_build"
[ -x "$kit/bin/qt-cmake" ] || fail "the kit has no bin/qt-cmake after installing Qt"

# The posix toolchain's runtime DLLs, beside Qt's, so that one folder holds
# everything a program built with the kit loads.
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
for dll in "$gcc_dir/libstdc++-6.dll" "$gcc_dir/libgcc_s_seh-1.dll" \
           /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll; do
  [ -f "$dll" ] || fail "the runtime DLL $dll is missing"
  cp "$dll" "$kit/bin/"
done
cp "$kit/sqlite/bin/sqlite3.dll" "$kit/bin/"

cat >"$kit/kit.txt" <<EOF
Vesper's Windows kit
Qt base $qt_version, SQLite $sqlite_version, MinGW-w64 posix $gcc_version
Configure a project with: $kit/bin/qt-cmake -S SOURCE -B BUILD
EOF
cp "$log" "$kit/build.log"
rm -rf "$work"
date -u +%FT%TZ >"$finished.tmp"
mv "$finished.tmp" "$finished"
say "kit ready in $kit after $(( ($(date +%s) - started) / 60 )) min"
echo "$kit"
