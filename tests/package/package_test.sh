#!/usr/bin/env bash
# package_test.sh SOURCE_DIR BUILD_DIR: see CMakeLists.txt beside this.
set -uo pipefail

source_dir="$1"
build_dir="$2"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in lintian appstreamcli dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The build's own files, to show afterwards that packaging changed none.
before="$(cd "$build_dir" && find packaged resources/data -maxdepth 1 -type f -printf '%p %s %T@\n' | sort)"

if ! deb="$("$source_dir/scripts/package.sh" --build-dir "$build_dir" "$scratch/out")"; then
  echo "FAIL: scripts/package.sh failed" >&2
  exit 1
fi
echo "built $deb"
version="$(dpkg-deb -f "$deb" Version)"
[ "$(basename "$deb")" = "vesper_${version}_$(dpkg --print-architecture).deb" ] || fail "unexpected file name $(basename "$deb")"
[ "$version" = "$("$build_dir/bin/vesper" --version | head -n 1 | cut -d' ' -f2)" ] || fail "version $version is not the program's"
after="$(cd "$build_dir" && find packaged resources/data -maxdepth 1 -type f -printf '%p %s %T@\n' | sort)"
[ "$before" = "$after" ] || fail "packaging changed files in the build folder"

# lintian: no error, whatever it warns of. Root is told that running as
# root is not advised; that line is no finding about the package.
lintian --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1
if grep -q '^E: ' "$scratch/lintian.txt"; then
  cat "$scratch/lintian.txt" >&2
  fail "lintian reports errors"
else
  echo "lintian: no errors ($(grep -c '^[WIP]: ' "$scratch/lintian.txt") other notes)"
fi

depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libqt6core6 libqt6widgets6 libsqlite3-0; do
  grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library: $depends"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/vesper usr/share/applications/vesper.desktop \
            usr/share/icons/hicolor/scalable/apps/vesper.svg \
            usr/share/metainfo/org.example.vesper.metainfo.xml usr/share/man/man1/vesper.1.gz \
            usr/share/doc/vesper/copyright usr/share/doc/vesper/changelog.gz usr/share/doc/vesper/guide/index.html \
            usr/share/vesper/config.ini usr/share/vesper/d.db3 usr/share/vesper/monthly.db3; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
# One icon at every size of the theme, each as large as its folder says.
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/vesper.png"
  [ -f "$icon" ] || fail "the package lacks the ${size}px icon"
  drawn="$(od -An -tu1 -j16 -N8 "$icon" | awk '{ printf "%dx%d", $3*256+$4, $7*256+$8 }')"
  [ "$drawn" = "${size}x${size}" ] || fail "the ${size}px icon is $drawn"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/vesper.svg" || fail "the scalable icon is no SVG"
unexpected="$(cd "$root" && find . -type f | grep -v '^\./usr/' || true)"
[ -z "$unexpected" ] || fail "files outside /usr: $unexpected"

if ! appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.vesper.metainfo.xml" >"$scratch/appstream.txt" 2>&1; then
  cat "$scratch/appstream.txt" >&2
  fail "appstreamcli validate finds problems"
fi
metainfo="$root/usr/share/metainfo/org.example.vesper.metainfo.xml"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
for lang in summary description; do
  grep -q "<$lang>" "$metainfo" || fail "no English $lang"
done
grep -q '<summary xml:lang="zh_CN">' "$metainfo" && grep -q '<p xml:lang="zh_CN">' "$metainfo" || fail "no Chinese summary or description"
# An address that can never load is worse than none: software centres show
# a broken link and empty frames.
if grep -Eq 'https?://[^<"]*\.example\.(org|com|net)' "$metainfo"; then
  fail "the metainfo points at a placeholder address: $(grep -Eo 'https?://[^<"]*\.example\.[a-z]+[^<"]*' "$metainfo" | head -n 3 | tr '\n' ' ')"
fi
# Each screenshot is one the screenshot script takes.
for shot in $(grep -o '/shots/[^<]*' "$metainfo" | sed 's|/shots/||'); do
  grep -q "^#   $shot " "$source_dir/scripts/screenshots.sh" || fail "screenshot $shot is not one scripts/screenshots.sh takes"
done
grep -q '^Exec=.*/usr/bin/vesper' "$root/usr/share/applications/vesper.desktop" || fail "the menu entry does not start /usr/bin/vesper"
zcat "$root/usr/share/man/man1/vesper.1.gz" | man -l - >/dev/null 2>"$scratch/man.txt" || fail "the man page does not render"
[ ! -s "$scratch/man.txt" ] || { cat "$scratch/man.txt" >&2; fail "the man page renders with warnings"; }
for section in OPTIONS "EXIT STATUS" FILES EXAMPLES; do
  zcat "$root/usr/share/man/man1/vesper.1.gz" | grep -q "^\.SH \"*$section" || fail "the man page has no $section"
done

# The unpacked program, run by a user who never ran it, as root is here.
home="$scratch/home"
config="$scratch/config"
mkdir -p "$home"
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$config" LANG=C.UTF-8 "$root/usr/bin/vesper" "$@"
}
version_text="$(run --version)" || fail "--version failed"
echo "$version_text"
grep -qF "data folder: $config/vesper (" <<<"$version_text" || fail "--version names another data folder: $version_text"
[ ! -e "$config/vesper" ] || fail "--version made the data folder"

status_text="$(run --status 2>"$scratch/status.err")"
status=$?
[ "$status" -eq 3 ] || fail "--status with none running exits $status, not 3: $status_text $(cat "$scratch/status.err")"
[ "$(cat "$scratch/status.err")" = "vesper: Vesper 没有在运行 / Vesper is not running" ] || fail "--status said: $(cat "$scratch/status.err")"
for name in config.ini d.db3 monthly.db3; do
  cmp -s "$root/usr/share/vesper/$name" "$config/vesper/$name" || fail "$name was not made from the shipped one in $config/vesper"
done
[ -z "$(find "$root" -newer "$deb" -type f)" ] || fail "the program wrote into its installed tree"

# A file the user changed is kept at the next start.
echo "; mine" >>"$config/vesper/config.ini"
run --status >/dev/null 2>&1
tail -n 1 "$config/vesper/config.ini" | grep -q '^; mine$' || fail "a later start replaced the user's config.ini"

# Without XDG_CONFIG_HOME the folder is ~/.config/vesper.
plain="$(env -i PATH=/usr/bin:/bin HOME="$home" "$root/usr/bin/vesper" --version)"
grep -qF "data folder: $home/.config/vesper (" <<<"$plain" || fail "without XDG_CONFIG_HOME: $plain"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package checks passed"
