#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, or unpacks the Debian package
# when given one, and checks the installed tree from there alone: the
# programs start through their links, answer --help and --version without a
# display, find their plug-ins, convert a sample, keep their settings with the
# user (as root too), carry one version and relative run paths, leave out
# everything made for testing, and the desktop files and manual pages pass
# their validators.
#
#   InstallTest.sh BUILD_DIR SOURCE_DIR VERSION [install|package]
set -euo pipefail

build="$1"
source="$2"
version="$3"
mode="${4:-install}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [[ "$mode" == package ]]; then
  (cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
  deb="$build/package/tesk_${version}_amd64.deb"
  [[ -f "$deb" ]] || fail "cpack made no $deb"
  dpkg-deb -x "$deb" "$root"
  [[ "$(dpkg-deb --field "$deb" Version)" == "$version" ]] || fail "the package's version is not $version"
  depends="$(dpkg-deb --field "$deb" Depends)"
  # The platform plug-in too: Qt loads it at run time, so no library names it.
  for needed in libqt6widgets6 libjpeg62-turbo zlib1g qt6-qpa-plugins; do
    [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
  done
  # The private libraries are found through run paths: nothing for ldconfig.
  control="$work/control"
  dpkg-deb --control "$deb" "$control"
  for script in preinst postinst prerm postrm; do
    [[ ! -e "$control/$script" ]] || fail "the package has a $script script"
  done
else
  DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log"
fi
usr="$root/usr"

# The day of the changelog's latest entry, as YYYY-MM-DD.
release_date() { date -u -d "$(sed -n 's/^ -- .*>  //p' "$source/packaging/changelog" | head -1)" +%F; }

# From the installed tree only: a clean environment, another working folder.
run() { (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen "$@"); }

# --help and --version need no display: no DISPLAY, no QT_QPA_PLATFORM.
headless() { (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work/home" "$@"); }
for program in tesk teskcli; do
  [[ "$(headless "$usr/bin/$program" --version 2>&1)" == "$program $version" ]] ||
    fail "$program --version without a display: $(headless "$usr/bin/$program" --version 2>&1 || true)"
  help="$(headless "$usr/bin/$program" --help 2>&1)" || fail "$program --help without a display: $help"
  [[ "$help" == *"Usage: "*"$program"* ]] || fail "$program --help: $help"
done

# An installed tesk keeps its settings in the user's configuration folder,
# which it makes at start-up, and never beside itself: as root, who may write
# into the program folder, and as a user, who may not. A portable copy that
# its user may not write into takes that folder too.
#   settings_folder_of PROGRAM CONFIG [COMMAND PREFIX...]
settings_folder_of() {
  local program="$1" config="$2"
  shift 2
  env -C "$work" -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=offscreen \
    "$@" "$program" >"$work/tesk.log" 2>&1 &
  local pid=$!
  for ((i = 0; i < 150; i++)); do
    [[ -d "$config/tesk" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [[ -d "$config/tesk" ]] || { cat "$work/tesk.log"; fail "$program ${*:-as $(id -un)} did not choose $config/tesk"; }
}
if ((EUID == 0)); then
  settings_folder_of "$usr/bin/tesk" "$work/root-config"
  chmod 755 "$work"
  mkdir -p "$work/user"
  chown 65534:65534 "$work/user"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  settings_folder_of "$usr/bin/tesk" "$work/user/config" "${as_user[@]}"
  cp -a "$usr/lib/tesk" "$work/portable"
  settings_folder_of "$work/portable/tesk" "$work/user/portable-config" "${as_user[@]}"
else
  settings_folder_of "$usr/bin/tesk" "$work/user-config"
fi
[[ -z "$(find "$usr/lib/tesk" -maxdepth 1 -iname tesk.ini)" ]] || fail "a settings file lies in the program folder"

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
metainfo="$usr/share/metainfo/tesk.metainfo.xml"
release="$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo")"
[[ "$release" == "$version $(release_date)" ]] || fail "AppStream's release is '$release', not $version of the changelog's day"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "AppStream does not give the MIT licence"

# Manual pages, compressed, that man formats without a warning.
for page in tesk teskcli; do
  file="$usr/share/man/man1/$page.1.gz"
  [[ -s "$file" ]] || fail "manual page $page.1.gz missing"
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$file" 2>&1 >/dev/null)"
  [[ -z "$warnings" ]] || fail "man warns about $page.1: $warnings"
done
doc="$usr/share/doc/tesk"
for file in copyright changelog.gz cli.md; do
  [[ -s "$doc/$file" ]] || fail "$doc/$file missing"
done

# The help pages are documentation under share/, linked from the program folder.
[[ -L "$usr/lib/tesk/help" && -s "$usr/share/tesk/help/index.html" ]] || fail "help is not in share/tesk/help"
[[ -s "$usr/lib/tesk/help/index.html" ]] || fail "help missing"
# Every help page and picture is installed, and every page the contents link to exists.
while IFS= read -r page; do
  [[ -s "$usr/lib/tesk/help/$page" ]] || fail "help page $page is not installed"
done < <(cd "$source/help" && find . -type f | sed 's|^\./||')
for link in $(grep -o 'href="[^"#:]*"' "$usr/lib/tesk/help/index.html" | sed 's/href="//; s/"$//'); do
  [[ -s "$usr/lib/tesk/help/$link" ]] || fail "the help contents link to $link, which is missing"
done
echo "installed tree ($mode) checked"
