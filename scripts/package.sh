#!/usr/bin/env bash
# Builds the Debian package of Vesper:
#
#   ./scripts/package.sh [--build-dir DIR] [OUTDIR]
#
# Writes OUTDIR/vesper_<version>_<arch>.deb (OUTDIR: dist/, made if
# missing) and prints its path. Without --build-dir the program is built
# afresh, optimised and with Debian's hardening flags, in build-package/;
# with it, the package is made from what DIR has built already (the
# targets vesper_packaged and vesper_data, which a build with the tests
# makes), and nothing in DIR is built or changed.
#
# The packaged program keeps each user's files in ~/.config/vesper (or
# $XDG_CONFIG_HOME/vesper), made at the first start from the ones it ships
# in /usr/share/vesper. Its dependencies come from the libraries the
# program is linked with (dpkg-shlibdeps), and SQLite, which it loads
# while a database is open. Needs dpkg-dev, which
# scripts/install-deps.sh installs with lintian and appstream.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build=""
if [ "${1:-}" = "--build-dir" ]; then
  [ $# -ge 2 ] || { echo "usage: $0 [--build-dir DIR] [OUTDIR]" >&2; exit 2; }
  build="$(cd "$2" && pwd)"
  shift 2
fi
out="${1:-$root/dist}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

for tool in dpkg-deb dpkg-shlibdeps strip gzip; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done

if [ -z "$build" ]; then
  build="$root/build-package"
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  fi
  # Given as cache values, so that a folder configured earlier takes them too.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESPER_BUILD_TESTS=OFF "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
  cmake --build "$build" --target vesper_packaged vesper_data -j"$(nproc)"
fi

program="$build/packaged/vesper"
data="$build/resources/data"
for file in "$program" "$data/d.db3" "$data/monthly.db3"; do
  [ -f "$file" ] || { echo "$file is missing: build the targets vesper_packaged and vesper_data in $build" >&2; exit 1; }
done

version="$("$program" --version | head -n 1 | cut -d' ' -f2)"
[ -n "$version" ] || { echo "$program does not tell its version" >&2; exit 1; }
arch="$(dpkg --print-architecture)"
metainfo="$root/packaging/org.example.vesper.metainfo.xml"
grep -q "<release version=\"$version\"" "$metainfo" || {
  echo "$metainfo has no release $version: add it before packaging" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
umask 022

install -D -m 0755 "$program" "$stage/usr/bin/vesper"
# As dh_strip does: the package carries no debugging symbols.
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/vesper"

install -d "$stage/usr/share/applications"
sed -e 's|"@VESPER_EXECUTABLE@"|/usr/bin/vesper|' -e 's|@VESPER_ICON@|vesper|' \
  "$root/resources/vesper.desktop.in" >"$stage/usr/share/applications/vesper.desktop"
chmod 0644 "$stage/usr/share/applications/vesper.desktop"

# The program's icon at every size of the icon theme, and drawn to scale.
for size in 16 22 24 32 48 64 128 256; do
  install -D -m 0644 "$root/resources/icons/vesper-$size.png" "$stage/usr/share/icons/hicolor/${size}x${size}/apps/vesper.png"
done
install -D -m 0644 "$root/resources/icons/vesper.svg" "$stage/usr/share/icons/hicolor/scalable/apps/vesper.svg"

install -D -m 0644 "$metainfo" "$stage/usr/share/metainfo/$(basename "$metainfo")"
install -d "$stage/usr/share/man/man1"
gzip -9n <"$root/packaging/vesper.1" >"$stage/usr/share/man/man1/vesper.1.gz"

doc="$stage/usr/share/doc/vesper"
install -D -m 0644 "$root/packaging/copyright" "$doc/copyright"
gzip -9n <"$root/packaging/changelog" >"$doc/changelog.gz"
install -D -m 0644 "$root/resources/guide/index.html" "$doc/guide/index.html"
# Registered with doc-base, so that documentation browsers list it.
install -D -m 0644 "$root/packaging/vesper-guide.doc-base" "$stage/usr/share/doc-base/vesper.vesper-guide"

install -D -m 0644 "$root/resources/config.ini" "$stage/usr/share/vesper/config.ini"
install -m 0644 "$data/d.db3" "$data/monthly.db3" "$stage/usr/share/vesper/"
chmod 0644 "$doc/changelog.gz" "$stage/usr/share/man/man1/vesper.1.gz"

# dpkg-shlibdeps reads the package's name from a control file of a source
# package; this one has only what it asks for.
mkdir -p "$work/source/debian"
printf 'Source: vesper\n\nPackage: vesper\nArchitecture: any\n' >"$work/source/debian/control"
depends="$(cd "$work/source" && dpkg-shlibdeps -O -e"$stage/usr/bin/vesper" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p')" || {
  cat "$work/shlibdeps.log" >&2; exit 1; }
[ -n "$depends" ] || { cat "$work/shlibdeps.log" >&2; echo "no dependencies found for $program" >&2; exit 1; }
# SQLite is loaded only while a database file is open, so the program does
# not name it among its libraries: the package must. 3.7.15 has every call
# it makes.
depends="$depends, libsqlite3-0 (>= 3.7.15)"

size="$(du -sk --apparent-size "$stage/usr" | cut -f1)"
install -d "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: vesper
Version: $version
Architecture: $arch
Maintainer: Vesper maintainers <maintainers@users.noreply.c-seed-b072278a.example>
Installed-Size: $size
Depends: $depends
Recommends: qt6-wayland, qt6-translations-l10n
Section: utils
Priority: optional
Description: shutdown timer for the desktop
 Vesper powers the computer off, restarts it, logs the user off, hibernates
 or suspends it, or starts a program: at a time of day on the days a daily,
 weekly, monthly or yearly rule allows, when a countdown runs out, after a
 program ends, after a time without input, or after a time with the network
 or the processor quiet or no media playing. A warning comes before every
 action; while a timer runs, its settings are locked until it is stopped.
 Its window is in Chinese and can be used by keyboard and screen reader
 alone; the command line answers in Chinese and English.
 .
 Each user's settings, action list and monthly dates are kept in
 ~/.config/vesper, made from the shipped ones at the first start, and are
 left in place when the package is removed.
CONTROL
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

deb="$out/vesper_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
