#!/usr/bin/env bash
# Makes what a Windows user downloads, from this checkout:
#   dist/vesper-VERSION-windows-x64.zip   a portable folder: vesper.exe, the
#       DLLs and plugins it loads and no others, config.ini, d.db3,
#       monthly.db3 and the guide, all beside the program;
#   dist/vesper-VERSION-setup.exe         an installer made with nsis
#       (packaging/windows/installer.nsi).
#
#   scripts/package-windows.sh [--build-dir DIR]
#
# Builds the Windows kit first where it is missing (scripts/windows-kit.sh)
# and the program without its tests in DIR (default build/windows-release).
# A DIR configured with the tests (scripts/windows-build.sh's own, say)
# keeps them: the program is the same Release build either way, and that
# folder is then only brought up to date.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESPER_BUILD_DIR:-$root/build}/windows-release
if [ "${1:-}" = "--build-dir" ]; then
  build=${2:?--build-dir needs a folder}
fi

"$root/scripts/install-deps.sh"
command -v makensis >/dev/null || { echo "makensis is missing (package nsis)" >&2; exit 1; }
command -v zip >/dev/null || { echo "zip is missing (package zip)" >&2; exit 1; }

tests=(--no-tests)
grep -qs '^VESPER_BUILD_TESTS:BOOL=ON$' "$build/CMakeCache.txt" && tests=()
status=0
"$root/scripts/windows-build.sh" --build-dir "$build" "${tests[@]}" || status=$?
[ "$status" = 0 ] || exit "$status"
build=$(cd "$build" && pwd)
# The installed build is made only when asked for.
cmake --build "$build" --target vesper_packaged --parallel "${VESPER_WINDOWS_JOBS:-6}" >/dev/null
kit=$("$root/scripts/windows-kit.sh" --print-dir)

version=$(sed -n 's/^project(Vesper VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
dist="$root/dist"
stage="$build/stage"
rm -rf "$stage"
mkdir -p "$dist" "$stage"

# What both carry beside the program: the DLLs its build placed, the
# window system's plugin and the style (not the headless plugins the tests
# use).
place_runtime() {
  local to=$1
  local dll
  for dll in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll \
             libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll sqlite3.dll; do
    cp "$build/bin/$dll" "$to/"
  done
  mkdir -p "$to/platforms" "$to/styles" "$to/translations"
  cp "$build/bin/translations/qtbase_zh_CN.qm" "$to/translations/"
  cp "$kit/plugins/platforms/qwindows.dll" "$to/platforms/"
  cp "$kit/plugins/styles/qwindowsvistastyle.dll" "$to/styles/"
}
data="$build/resources/data"

# --- The portable folder ------------------------------------------------------
portable_name="vesper-$version-windows-x64"
portable="$stage/$portable_name"
mkdir -p "$portable"
cp "$build/bin/vesper.exe" "$portable/"
place_runtime "$portable"
cp "$root/resources/config.ini" "$data/d.db3" "$data/monthly.db3" "$portable/"
cp -r "$root/resources/guide" "$portable/guide"
# Without their symbols the DLLs are a third of the download.
strip_all() {
  find "$1" \( -name '*.dll' -o -name '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
}
strip_all "$portable"
zip_file="$dist/$portable_name.zip"
rm -f "$zip_file"
(cd "$stage" && zip -q -r -X "$zip_file" "$portable_name")
echo "Made $zip_file"

# --- The installed layout and the installer -----------------------------------
# As the Debian package lays it out: the program in bin, the files each user
# starts from in share\vesper, the guide in share\doc\vesper.
installed="$stage/installed"
mkdir -p "$installed/bin" "$installed/share/vesper" "$installed/share/doc/vesper"
cp "$build/packaged/vesper.exe" "$installed/bin/"
cp "$build/windows/vesper.ico" "$installed/bin/"
place_runtime "$installed/bin"
cp "$root/resources/config.ini" "$data/d.db3" "$data/monthly.db3" "$installed/share/vesper/"
cp -r "$root/resources/guide" "$installed/share/doc/vesper/guide"
strip_all "$installed"
setup="$dist/vesper-$version-setup.exe"
if ! makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$installed" -DOUTFILE="$setup" \
    "$root/packaging/windows/installer.nsi"; then
  echo "makensis failed" >&2
  exit 1
fi
echo "Made $setup"
