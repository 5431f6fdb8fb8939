#!/usr/bin/env bash
# Many teskcli processes at once on one folder of images: restore, speckle,
# median and convert through GNU parallel with four times as many jobs as
# cores. Every output must be byte for byte the output of the same run done
# alone, no run may fail, and no run's peak memory may exceed the peak of the
# same run alone by more than a tenth (plus 4 MiB for the C library's arenas).
#
#   ParallelRuns.sh TESKCLI   runs TESK_FAULT_PARALLEL_RUNS runs (default 40)
#                             over images of TESK_FAULT_PARALLEL_SIDE pixels a
#                             side (default 256)
#
# Exits 77 (skipped) without GNU parallel or GNU time, unless CI=true.
set -euo pipefail

teskcli="$1"
runs="${TESK_FAULT_PARALLEL_RUNS:-40}"
side="${TESK_FAULT_PARALLEL_SIDE:-256}"
jobs=$((4 * $(nproc)))

for tool in parallel /usr/bin/time; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "ParallelRuns.sh: $tool is missing (scripts/bootstrap installs it)" >&2
    [[ "${CI:-}" == true ]] && exit 1
    exit 77
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/tesk-parallel-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/images" "$work/alone" "$work/together" "$work/tmp"
export TMPDIR="$work/tmp"

# A little-endian 32-bit value as printf escapes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

# An 8-bit gray BMP of side × side pixels of noise (side a multiple of 4).
gray_bmp() {
  local file="$1" rows=$((side * side)) offset=$((14 + 40 + 1024)) i
  {
    printf 'BM'; printf "$(le32 $((offset + rows)))"; printf '\0\0\0\0'; printf "$(le32 $offset)"
    printf "$(le32 40)$(le32 "$side")$(le32 "$side")"; printf '\x01\0\x08\0'
    printf "$(le32 0)$(le32 "$rows")$(le32 0)$(le32 0)$(le32 256)$(le32 0)"
    for ((i = 0; i < 256; i++)); do printf "$(printf '\\x%02x\\x%02x\\x%02x\\x00' $i $i $i)"; done
    head -c "$rows" /dev/urandom
  } >"$file"
}

images=4
for ((i = 0; i < images; i++)); do gray_bmp "$work/images/img$i.bmp"; done

# One line per run: the command's words with IN and OUT to fill in.
commands=(
  "restore IN OUT.bmp --blur gaussian:2 --filter wiener:1e-3"
  "speckle IN OUT.bmp --window 5x5 --iterations 2"
  "median IN OUT.bmp"
  "convert IN OUT.tif"
)

# run_line DIR N: the command line of run N, writing into DIR.
run_line() {
  local dir="$1" n="$2"
  local kind=$((n % ${#commands[@]})) image=$((n / ${#commands[@]} % images))
  local words="${commands[$kind]}"
  words="${words/IN/$work/images/img$image.bmp}"
  words="${words/OUT/$dir/run$n}"
  echo "$teskcli $words"
}

# Each distinct run once, alone, with its peak memory; then all runs together.
distinct=$((${#commands[@]} * images))
for ((n = 0; n < distinct; n++)); do
  /usr/bin/time -f '%M' -o "$work/alone/run$n.kib" $(run_line "$work/alone" "$n") >/dev/null
done

for ((n = 0; n < runs; n++)); do
  echo "/usr/bin/time -f %M -o $work/together/run$n.kib $(run_line "$work/together" "$n") >/dev/null"
done >"$work/jobs"
start=$(date +%s%N)
parallel --jobs "$jobs" --halt never --joblog "$work/joblog" <"$work/jobs"
end=$(date +%s%N)

failed=$(awk 'NR > 1 && ($7 != 0 || $8 != 0)' "$work/joblog" | wc -l)
different=0
over=0
worst=0
for ((n = 0; n < runs; n++)); do
  same=$((n % distinct))
  for out in "$work/together/run$n".*; do
    [[ "$out" == *.kib ]] && continue
    reference="$work/alone/run$same.${out##*.}"
    if ! cmp -s "$out" "$reference"; then
      echo "run $n: $(basename "$out") differs from the run alone" >&2
      different=$((different + 1))
    fi
  done
  alone=$(cat "$work/alone/run$same.kib")
  together=$(cat "$work/together/run$n.kib")
  if ((together > alone + alone / 10 + 4096)); then
    echo "run $n: peak memory $together KiB, alone $alone KiB" >&2
    over=$((over + 1))
  fi
  growth=$((together - alone))
  ((growth > worst)) && worst=$growth
done
leftover=$(find "$work/tmp" -mindepth 1 | wc -l)

printf 'figures: %d runs at %d jobs on %d cores, %dx%d images, %d ms: %d failed, %d outputs differ, ' \
  "$runs" "$jobs" "$(nproc)" "$side" "$side" $(((end - start) / 1000000)) "$failed" "$different"
printf '%d over their peak memory alone (largest growth %d KiB), %d files left in the temporary folder\n' \
  "$over" "$worst" "$leftover"
((failed == 0 && different == 0 && over == 0 && leftover == 0))
