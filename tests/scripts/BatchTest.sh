#!/usr/bin/env bash
# scripts/batch over three images with GNU parallel: the first code block of
# "Batch work" in docs/cli.md runs as written from a folder laid out like the
# repository root, and gives what teskcli gives file by file; a bad file fails
# alone; a Slurm array task takes only its share; --resume leaves finished
# results alone; a wrong command line is status 2. Skipped (77) without GNU
# parallel.
#
#   BatchTest.sh TESKCLI SOURCE_DIR
set -euo pipefail

teskcli="$1"
source="$2"
command -v parallel >/dev/null 2>&1 || { echo "GNU parallel is not installed: skipped"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A folder like the repository root: scripts/ and three scans.
root="$work/root"
mkdir -p "$root/scans"
ln -s "$source/scripts" "$root/scripts"
for name in gradient8 blurred8 scene24; do
  cp "$source/samples/$name.bmp" "$root/scans/$name.bmp"
done
export TESKCLI="$teskcli"
unset SLURM_ARRAY_TASK_ID SLURM_ARRAY_TASK_COUNT SLURM_ARRAY_TASK_MIN

# The documented block, as written.
block="$(awk '/^## Batch work/ { inside = 1 } inside && /^```/ { if (code) exit; code = 1; next } code' "$source/docs/cli.md")"
[[ "$block" == *"scripts/batch"*"scans/*.bmp"* ]] || fail "the first block of Batch work is not the scripts/batch example: $block"
(cd "$root" && bash -euo pipefail -c "$block") >"$work/log" 2>&1 || { cat "$work/log"; fail "the documented block failed"; }
grep -q "3 files done" "$work/log" || { cat "$work/log"; fail "no summary of three files"; }
# Each result is what teskcli makes of its file alone.
read -r -a words <<<"$(sed -n 's/^scripts\/batch //; s/ -- .*//p' <<<"$block")"
out="" ext=""
command=()
for ((i = 0; i < ${#words[@]}; i++)); do
  case "${words[i]}" in
    --out) out="${words[++i]}" ;;
    --ext) ext="${words[++i]}" ;;
    *) command+=("${words[i]}") ;;
  esac
done
for name in gradient8 blurred8 scene24; do
  result="$root/$out/$name$ext"
  [[ -s "$result" ]] || fail "$result was not written"
  "$teskcli" "${command[@]}" -- "$root/scans/$name.bmp" "$work/alone$ext" >/dev/null
  cmp -s "$result" "$work/alone$ext" || fail "$result differs from a run of teskcli on $name.bmp alone"
done

# A bad file among good ones: it alone fails, and the batch says so.
batch() { (cd "$root" && scripts/batch "$@"); }
printf 'no image' >"$root/scans/broken.bmp"
status=0
batch --out mixed convert -- scans/gradient8.bmp scans/broken.bmp scans/scene24.bmp >"$work/log" 2>&1 || status=$?
((status == 1)) || { cat "$work/log"; fail "a failed file gave status $status"; }
grep -q "teskcli: scans/broken.bmp: " "$work/log" || { cat "$work/log"; fail "the bad file is not named"; }
grep -q "1 of 3 files failed" "$work/log" || { cat "$work/log"; fail "no count of the failures"; }
[[ -s "$root/mixed/gradient8.bmp" && -s "$root/mixed/scene24.bmp" ]] || fail "the good files were not converted"
[[ ! -e "$root/mixed/broken.bmp" ]] || fail "the bad file left a result"

# Slurm array task 1 of 2 (numbered 0 and 1) takes the files at places 1, 3, ...
SLURM_ARRAY_TASK_ID=1 SLURM_ARRAY_TASK_COUNT=2 SLURM_ARRAY_TASK_MIN=0 \
  batch --out share convert -- scans/gradient8.bmp scans/blurred8.bmp scans/scene24.bmp >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the array task failed"; }
[[ "$(ls "$root/share")" == "blurred8.bmp" ]] || fail "task 1 of 2 wrote: $(ls "$root/share")"

# --resume: a finished result is left as it is, the missing ones are made.
mkdir -p "$root/resumed"
printf 'kept' >"$root/resumed/gradient8.bmp"
batch --out resumed --resume convert -- scans/gradient8.bmp scans/blurred8.bmp >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "--resume failed"; }
[[ "$(cat "$root/resumed/gradient8.bmp")" == kept ]] || fail "--resume replaced a finished result"
[[ -s "$root/resumed/blurred8.bmp" ]] || fail "--resume did not make the missing result"

# Wrong command lines, and two inputs that would make one result: nothing
# runs, status 2.
for arguments in "convert -- scans/gradient8.bmp" "--out x convert" "--out x -- scans/gradient8.bmp" \
  "--out x --jobs 0 convert -- scans/gradient8.bmp" "--bogus --out x convert -- scans/gradient8.bmp" \
  "--out x --ext .tif convert -- scans/gradient8.bmp mixed/gradient8.bmp"; do
  status=0
  # shellcheck disable=SC2086
  batch $arguments >"$work/log" 2>&1 || status=$?
  ((status == 2)) || { cat "$work/log"; fail "scripts/batch $arguments gave status $status"; }
done
echo "scripts/batch checked"
