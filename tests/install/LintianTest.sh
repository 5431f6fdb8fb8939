#!/usr/bin/env bash
# The Debian package passes lintian with its pedantic checks: no error and no
# warning (information and pedantic notes are printed, not failed). Skipped
# (77) where lintian is not installed.
#
#   LintianTest.sh PACKAGE.deb
set -euo pipefail

deb="$1"
command -v lintian >/dev/null 2>&1 || { echo "lintian is not installed: skipped"; exit 77; }
[[ -f "$deb" ]] || { echo "FAIL: no package $deb" >&2; exit 1; }
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
lintian --pedantic --display-info --tag-display-limit 0 --fail-on error,warning "$deb" >"$log" 2>&1 || status=$?
# lintian also warns when it runs as root, which containers and CI often do.
grep -v '^running with root privileges is not recommended!$' "$log" || true
exit "$status"
