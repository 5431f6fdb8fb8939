#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, or unpacks the Debian package
# when given one, and checks the installed tree from there alone: the
# programs start through their links, find their plug-ins, convert a sample,
# carry relative run paths, leave out everything made for testing, and the
# desktop files pass their validators.
#
#   InstallTest.sh BUILD_DIR SOURCE_DIR [install|package]
set -euo pipefail

build="$1"
source="$2"
mode="${3:-install}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [[ "$mode" == package ]]; then
  (cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
  deb="$(ls "$build"/package/tesk_*_amd64.deb)"
  dpkg-deb -x "$deb" "$root"
  depends="$(dpkg-deb --field "$deb" Depends)"
  for needed in libqt6widgets6 libjpeg62-turbo zlib1g; do
    [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
  done
else
  DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log"
fi
usr="$root/usr"

# From the installed tree only: a clean environment, another working folder.
run() { (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen "$@"); }

version="$(run "$usr/bin/teskcli" --version)"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "teskcli --version: $version"
[[ "$(run "$usr/bin/tesk" --version 2>/dev/null)" == "tesk $version" ]] || fail "tesk --version"

plugins="$(run "$usr/bin/teskcli" plugins)"
for plugin in restore_plugin pool_plugin deviation_plugin speckle_plugin median_plugin; do
  grep -q "\"file\":\"$plugin.so\"" <<<"$plugins" || fail "$plugin is not listed"
done
grep -q '"file":"test_' <<<"$plugins" && fail "a test plug-in is installed"

run "$usr/bin/teskcli" convert "$source/samples/gradient8.bmp" "$work/out.gsi" >/dev/null
[[ -s "$work/out.gsi" ]] || fail "convert wrote nothing"

# Nothing made for testing, benchmarking or fuzzing.
if find "$root" -name '*_tests' -o -name '*_bench' -o -name 'fuzz_*' -o -name 'test_*' | grep -q .; then
  fail "test, benchmark or fuzz files are installed"
fi

# Every ELF file's run path is relative to the file.
while IFS= read -r file; do
  if head -c 4 "$file" | grep -q $'\x7fELF'; then
    paths="$(readelf -d "$file" | sed -n 's/.*R\(UN\)\?PATH.*\[\(.*\)\]/\2/p')"
    for path in ${paths//:/ }; do
      [[ "$path" == '$ORIGIN'* ]] || fail "$file has the run path $path"
    done
  fi
done < <(find "$root" -type f)

desktop="$usr/share/applications/tesk.desktop"
desktop-file-validate "$desktop" >/dev/null || fail "desktop-file-validate"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
program="${exec_line%% *}"
[[ -x "$usr/bin/$program" ]] || fail "Exec names $program, which is not installed"
run "$usr/bin/$program" --version >/dev/null 2>&1 || fail "the Exec program does not start"
appstreamcli validate --no-net "$usr/share/metainfo/tesk.metainfo.xml" >/dev/null || fail "appstreamcli validate"
xmllint --noout "$usr/share/mime/packages/tesk.xml" || fail "the MIME file does not parse"
[[ -s "$usr/share/man/man1/tesk.1" && -s "$usr/share/man/man1/teskcli.1" ]] || fail "manual pages missing"
[[ -s "$usr/lib/tesk/help/index.html" ]] || fail "help missing"
# Every help page and picture is installed, and every page the contents link to exists.
while IFS= read -r page; do
  [[ -s "$usr/lib/tesk/help/$page" ]] || fail "help page $page is not installed"
done < <(cd "$source/help" && find . -type f | sed 's|^\./||')
for link in $(grep -o 'href="[^"#:]*"' "$usr/lib/tesk/help/index.html" | sed 's/href="//; s/"$//'); do
  [[ -s "$usr/lib/tesk/help/$link" ]] || fail "the help contents link to $link, which is missing"
done
echo "installed tree ($mode) checked"
