#!/usr/bin/env bash
# Measures Tesk's hot paths next to a reference in one run, on this machine,
# and prints the table of docs/performance.md:
#   - whole processes, ours and the reference's in turns (best of 5, page
#     cache warm): `teskcli convert` of 8192² BMP and GSI files against a
#     copy of the same file forced to the disk (`dd ... conv=fsync`: `cp` and
#     an fsync of the new file, as Tesk's safe save forces its file), each
#     writing a new file and then over the file it wrote before, and against
#     Pillow's open + save where python3-pil is installed; `teskcli restore`
#     of a 2048² 8-bit BMP against scipy's single-precision Gaussian + Wiener
#     pipeline in process where python3-scipy is installed;
#   - the Google Benchmark programs of bench/ that carry their own reference
#     (FFTW, libtiff, a plain copy), median of 5 repetitions taken in random
#     turns; the transform rows on the widest processor path of the engine,
#     then once more on each narrower one (TESK_SIMD=avx2 beside FFTW,
#     baseline beside avx2), each row labelled with its path; the gray
#     restoration and `teskcli restore` on the avx2 path too; pooling with
#     steps 1 and 2, with its rate.
#
#   bench/compare.sh [BUILD_DIR]     (default: build/, configured by scripts/bootstrap)
#
# Every figure is a time in milliseconds; a ratio is ours ÷ the reference's,
# measured side by side, since machines of one kind differ from one another.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
BIN="$BUILD/bin"
for program in teskcli bmp_bench fft_bench restore_bench median_bench tiff_bench sixteen_bit_bench first_view_bench \
  imaging_bench; do
  [[ -x "$BIN/$program" ]] || { echo "compare.sh: $BIN/$program is missing; build the tree first" >&2; exit 2; }
done

# The main table runs on the widest processor path; the narrower ones are
# asked for row by row below.
unset TESK_SIMD

WORK="$(mktemp -d "${TMPDIR:-/tmp}/tesk-compare-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

# Google Benchmark programs: JSON of the median of five repetitions each, the
# repetitions of a program's benchmarks in random turns, so that a slow spell
# of the machine falls on ours and the reference's alike.
# The JSON goes to $WORK/OUT.json (OUT: the program's name unless given).
run_bench() {
  local program="$1" filter="$2" out="${3:-$1}"
  "$BIN/$program" --benchmark_filter="$filter" --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json \
    --benchmark_out="$WORK/$out.json" --benchmark_out_format=json >/dev/null 2>&1
}
engine_rows='BM_Fft2D|BM_FourierSquare/[0-9]+/1|BM_FourierLines|BM_FourierTransform2D'
run_bench bmp_bench 'BM_CopyFile|BM_ConvertFile'
run_bench fft_bench "$engine_rows|BM_FftwMeasure|BM_FftwLines"
for path in avx2 baseline; do
  TESK_SIMD="$path" run_bench fft_bench "$engine_rows" "fft_bench-$path"
done
run_bench restore_bench 'BM_RestoreGray|BM_FftwMeasure'
TESK_SIMD=avx2 run_bench restore_bench 'BM_RestoreGray/2048|BM_FftwMeasure' restore_bench-avx2
run_bench imaging_bench 'BM_PoolingWithStep'
run_bench median_bench 'BM_MedianTransforms8bit|BM_FftwRealPair|BM_FftwComplexPair|BM_SpectrumMedian|BM_SpectrConvert|BM_RunFilter8bit'
run_bench tiff_bench 'Decode'
run_bench sixteen_bit_bench '.'
run_bench first_view_bench '.'

# Debian's own python3 sees the python3-pil and python3-scipy packages.
PYTHON3=python3
[[ -x /usr/bin/python3 ]] && PYTHON3=/usr/bin/python3
"$PYTHON3" - "$BIN" "$WORK" <<'PYTHON'
import json, os, struct, subprocess, sys, time

BIN, WORK = sys.argv[1], sys.argv[2]

def timed(run):
    start = time.perf_counter()
    run()
    return (time.perf_counter() - start) * 1000

def command(*words, path=None):
    env = dict(os.environ, TESK_SIMD=path) if path else None
    return lambda: subprocess.run(words, check=True, stdout=subprocess.DEVNULL, env=env)

def best_in_turns(runs, times=5):
    """Best of `times` for each run, the runs taking turns, so that a slow
    spell of the machine falls on each alike."""
    best = [float("inf")] * len(runs)
    for _ in range(times):
        for i, run in enumerate(runs):
            best[i] = min(best[i], timed(run))
    return best

def copies_in_turn(commands, times=5):
    """Best of `times` for each (command, file it writes): in turns, each to
    a new file, then each over the file it wrote. A pause before each run
    lets what the run before left to the system (freeing a replaced file)
    end first."""
    new = [float("inf")] * len(commands)
    over = [float("inf")] * len(commands)
    for _ in range(times):
        for _, target in commands:
            if os.path.exists(target):
                os.remove(target)
        for best in (new, over):
            for i, (words, _) in enumerate(commands):
                time.sleep(0.3)
                best[i] = min(best[i], timed(command(*words)))
    return new, over

def synced_copy(source, target):
    """A copy forced to the disk before it ends, as Tesk's safe save is:
    `cp` followed by an fsync of the new file."""
    return ["dd", f"if={source}", f"of={target}", "bs=4M", "conv=fsync", "status=none"]

def write_bmp(path, side, bits):
    row = (side * bits // 8 + 3) & ~3
    colours = 256 if bits == 8 else 0
    offset = 14 + 40 + 4 * colours
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", offset + row * side, 0, 0, offset))
        out.write(struct.pack("<IiiHHIIiiII", 40, side, side, 1, bits, 0, row * side, 2835, 2835, colours, 0))
        out.write(bytes(v for i in range(colours) for v in (i, i, i, 0)))
        line = bytes((x * 7) & 255 for x in range(row))
        for _ in range(side):
            out.write(line)

rows = []  # (what, ours, reference name, reference)

def add(what, ours, reference_name, reference):
    rows.append((what, ours, reference_name, reference))

# Whole processes.
for bits in (8, 24):
    source = os.path.join(WORK, f"picture{bits}.bmp")
    write_bmp(source, 8192, bits)
    gsi = os.path.join(WORK, f"picture{bits}.gsi")
    subprocess.run([f"{BIN}/teskcli", "convert", source, gsi], check=True, stdout=subprocess.DEVNULL)
    for name, path in (("BMP", source), ("GSI", gsi)):
        out, copy = (os.path.join(WORK, what + "." + name.lower()) for what in ("out", "copy"))
        new, over = copies_in_turn([([f"{BIN}/teskcli", "convert", path, out], out),
                                    (synced_copy(path, copy), copy)])
        add(f"`teskcli convert` 8192² {bits}-bit {name} → {name}, new file", new[0], "`cp` + `fsync`", new[1])
        add(f"`teskcli convert` 8192² {bits}-bit {name} → {name}, over the last one", over[0], "`cp` + `fsync`",
            over[1])
    try:
        from PIL import Image
        def pillow():
            Image.open(source).save(os.path.join(WORK, "pillow.bmp"))
        ours, theirs = best_in_turns([command(f"{BIN}/teskcli", "convert", source, os.path.join(WORK, "out.bmp")),
                                      pillow])
        add(f"`teskcli convert` 8192² {bits}-bit BMP → BMP", ours, "Pillow open + save", theirs)
    except ImportError:
        pass

blurred = os.path.join(WORK, "blurred.bmp")
write_bmp(blurred, 2048, 8)
restored = os.path.join(WORK, "restored.bmp")
restore_words = (f"{BIN}/teskcli", "restore", blurred, restored, "--blur", "gaussian:3", "--filter", "wiener:0.01")
restore = command(*restore_words)
restore_avx2 = command(*restore_words, path="avx2")
what = "`teskcli restore` 2048² 8-bit, Gaussian + Wiener (whole process)"
try:
    import numpy as np
    from scipy import fft as sfft
    image = np.fromfile(blurred, dtype=np.uint8, offset=14 + 40 + 1024).reshape(2048, 2048).astype(np.float32)
    def scipy_restore():
        n = image.shape[0]
        y, x = np.mgrid[:n, :n].astype(np.float32)
        y = np.minimum(y, n - y)
        x = np.minimum(x, n - x)
        psf = np.exp(-(x * x + y * y) / np.float32(2 * 3 * 3)).astype(np.float32)
        psf /= psf.sum()
        h = sfft.rfft2(psf)
        g = sfft.rfft2(image)
        f = g * np.conj(h) / (np.abs(h) ** 2 + np.float32(0.01))
        out = sfft.irfft2(f, s=image.shape).astype(np.float32)
        np.clip(out, 0, 255).astype(np.uint8)
    ours, ours_avx2, theirs = best_in_turns([restore, restore_avx2, scipy_restore])
    add(what, ours, "scipy single precision, in process", theirs)
    add(what + ", avx2", ours_avx2, "scipy single precision, in process", theirs)
except ImportError:
    add(what, best_in_turns([restore])[0], "(scipy not installed)", None)

# Benchmarks with their own reference.
def medians(program):
    return medians_and_path(program)[0]

def medians_and_path(program):
    """The medians of a run by name, and the processor path its engine rows
    carry as their label (None when none does)."""
    with open(os.path.join(WORK, program + ".json")) as source:
        data = json.load(source)
    found = {}
    path = None
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}[b.get("time_unit", "ns")]
            # Names without the timing suffixes: "BM_Fft2D/512".
            name = b["run_name"].replace("/process_time", "").replace("/real_time", "")
            found[name] = b["real_time"] * scale
            path = b.get("label") or path
    return found, path

def pair(program, what, ours, reference_name, reference):
    found = medians(program)
    if ours in found:
        add(what, found[ours], reference_name, found.get(reference) if reference else None)

# The transform rows on the engine's widest processor path and on AVX2 beside
# FFTW (whose figures do not depend on TESK_SIMD), and on the baseline beside
# AVX2: the paths most desktops have, and the slowest one against the next.
fft, widest = medians_and_path("fft_bench")
def engine_row(what, ours, reference_name, reference):
    if ours in fft:
        add(f"{what}, {widest}", fft[ours], reference_name, fft.get(reference))
    avx2, path = medians_and_path("fft_bench-avx2")
    if ours in avx2 and path != widest:
        add(f"{what}, {path}", avx2[ours], reference_name, fft.get(reference))
    found, path = medians_and_path("fft_bench-baseline")
    if ours in found and path != widest:
        add(f"{what}, {path}", found[ours], "the same on avx2", avx2.get(ours, fft.get(ours)))

bmp = medians("bmp_bench")
for bits in (8, 24):
    for gsi, name in ((0, "BMP"), (1, "GSI")):
        key = f"BM_ConvertFile/bits:{bits}/gsi:{gsi}"
        if key in bmp:
            add(f"load + safe save 8192² {bits}-bit BMP → {name} (in process)", bmp[key],
                "copy_file_range of the file", bmp.get(f"BM_CopyFile/{bits}"))
for n in (512, 1024, 2048, 4096):
    engine_row(f"2-D transform pair {n}² (both cores)", f"BM_Fft2D/{n}",
               "FFTW_MEASURE, one thread", f"BM_FftwMeasure/{n}")
    engine_row(f"2-D transform pair {n}² (one worker)", f"BM_FourierSquare/{n}/1",
               "FFTW_MEASURE, one thread", f"BM_FftwMeasure/{n}")
    pair("median_bench", f"spectral 8-bit transform pair {n}²", f"BM_MedianTransforms8bit/{n}",
         "FFTW r2c + c2r", f"BM_FftwRealPair/{n}")
    pair("median_bench", f"spectral 8-bit transform pair {n}²", f"BM_MedianTransforms8bit/{n}",
         "FFTW complex pair", f"BM_FftwComplexPair/{n}")
for n in (48, 96, 360, 1536, 6144):
    engine_row(f"lines of {n}, forward + inverse (one thread)", f"BM_FourierLines/{n}",
               "FFTW_MEASURE, one thread", f"BM_FftwLines/{n}")
for nx, ny in ((48, 48), (96, 96), (360, 360), (1536, 1536), (6144, 4096), (4096, 2048)):
    for parts, cores in ((2, "both cores"), (1, "one worker")):
        engine_row(f"2-D transform pair {nx} × {ny} ({cores})", f"BM_FourierTransform2D/{nx}/{ny}/{parts}",
                   "FFTW_MEASURE, one thread", f"BM_FftwMeasure2D/{nx}/{ny}")
for n in (2048, 4096):
    pair("restore_bench", f"gray Gaussian + Wiener restoration {n}²", f"BM_RestoreGray/{n}",
         "FFTW_MEASURE transform pair" if n == 2048 else "", f"BM_FftwMeasure/{n}" if n == 2048 else None)
restore_avx2 = medians("restore_bench-avx2")
if "BM_RestoreGray/2048" in restore_avx2:
    add("gray Gaussian + Wiener restoration 2048², avx2", restore_avx2["BM_RestoreGray/2048"],
        "FFTW_MEASURE transform pair", restore_avx2.get("BM_FftwMeasure/2048"))
pool = medians("imaging_bench")
for name, bits, size in (("format:3", 8, 1), ("format:5", 16, 2), ("format:6", 24, 3)):
    for step in (1, 2):
        key = f"BM_PoolingWithStep/{name}/step:{step}"
        if key in pool:
            rate = 8192 * 8192 * size / (pool[key] / 1000) / 1e9
            add(f"pooling 8192² {bits}-bit, step {step} ({rate:.1f} GB/s of result, both cores)", pool[key], "", None)
for name, value in sorted(medians("median_bench").items()):
    if "SpectrumMedian" in name or "SpectrConvert" in name or "RunFilter" in name:
        add(f"spectrum median {name}", value, "", None)
tiff = medians("tiff_bench")
for kind in ("Lzw", "Deflate"):
    if f"TeskDecode{kind}" in tiff:
        add(f"TIFF 8192² {kind} + predictor decode", tiff[f"TeskDecode{kind}"], "libtiff",
            tiff.get(f"LibtiffDecode{kind}"))
for name, value in sorted(medians("sixteen_bit_bench").items()):
    add(f"16-bit view {name}", value, "", None)
first = medians("first_view_bench")
if "LoadTiff16WithFirstView" in first:
    add("open 8192² 16-bit TIFF with its first value window", first["LoadTiff16WithFirstView"],
        "the same open without it", first.get("LoadTiff16"))
    add("first value window of 8192² 16-bit values (both cores)", first["FirstViewAlone"], "", None)

print("| What | Tesk (ms) | Reference | Reference (ms) | Ratio |")
print("|---|---:|---|---:|---:|")
def ms(value):
    """Tenths of a millisecond, or three decimals below one."""
    return f"{value:.1f}" if value >= 1 else f"{value:.3f}"

for what, ours, reference_name, reference in rows:
    ref = ms(reference) if reference else ""
    ratio = f"{ours / reference:.2f}" if reference else ""
    print(f"| {what} | {ms(ours)} | {reference_name} | {ref} | {ratio} |")
PYTHON
