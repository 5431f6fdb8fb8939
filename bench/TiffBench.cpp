// Decoding an 8192 × 8192 8-bit gray LZW TIFF with horizontal predictor (the
// environment variable TESK_TIFF_BENCH_SIZE sets another side length): our
// reader next to libtiff's own decoding of the same file, measured in the same
// program, and our uncompressed writer. libtiff is linked here only, to make the
// test file and to compare against.

#include "Biggraphics/Tiff.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Side() {
  const char* text = std::getenv("TESK_TIFF_BENCH_SIZE");
  const int side = text != nullptr ? std::atoi(text) : 0;
  return side > 0 ? side : 8192;
}

// A photograph-like picture: smooth shading with some grain, which LZW with
// predictor compresses about as well as it does real images.
uint8_t PixelAt(int x, int y) {
  const double shade = 128 + 60 * std::sin(x * 0.003) * std::cos(y * 0.002) + 30 * std::sin((x + y) * 0.0005);
  const uint32_t grain = (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) >> 29;
  return static_cast<uint8_t>(std::clamp(shade + grain, 0.0, 255.0));
}

// The LZW file, written once by libtiff in strips of about 8 KB.
const std::string& LzwFile() {
  static const std::string path = [] {
    const int side = Side();
    std::string name = (fs::temp_directory_path() / ("tesk-bench-lzw-" + std::to_string(side) + ".tif")).string();
    TIFF* tif = TIFFOpen(name.c_str(), "w");
    if (tif == nullptr) throw std::runtime_error("cannot create " + name);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::max(1, 8192 / side));
    std::vector<uint8_t> row(static_cast<size_t>(side));
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) row[x] = PixelAt(x, y);
      if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) throw std::runtime_error("write failed");
    }
    TIFFClose(tif);
    return name;
  }();
  return path;
}

void TeskDecodeLzw(benchmark::State& state) {
  const std::string& file = LzwFile();
  const int side = Side();
  for (auto _ : state) {
    TTiff tiff;
    tiff.LoadFromFile(file);
    benchmark::DoNotOptimize(static_cast<const TTiff&>(tiff).GetScanline(side - 1));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{side} * side);
}

void LibtiffDecodeLzw(benchmark::State& state) {
  const std::string& file = LzwFile();
  const int side = Side();
  std::vector<uint8_t> pixels(static_cast<size_t>(side) * side);
  TIFFSetWarningHandler(nullptr);
  for (auto _ : state) {
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    const tmsize_t stripSize = TIFFStripSize(tif);
    tmsize_t at = 0;
    for (tstrip_t s = 0; s < strips; ++s) {
      const tmsize_t n = TIFFReadEncodedStrip(tif, s, pixels.data() + at, std::min<tmsize_t>(stripSize, pixels.size() - at));
      if (n < 0) state.SkipWithError("libtiff failed");
      at += n;
    }
    TIFFClose(tif);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{side} * side);
}

void TeskSaveUncompressed(benchmark::State& state) {
  const int side = Side();
  TTiff tiff;
  tiff.LoadFromFile(LzwFile());
  const std::string name = (fs::temp_directory_path() / "tesk-bench-save.tif").string();
  for (auto _ : state) tiff.SaveToFile(name);
  fs::remove(name);
  state.SetBytesProcessed(state.iterations() * int64_t{side} * side);
}

}  // namespace

BENCHMARK(TeskDecodeLzw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibtiffDecodeLzw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TeskSaveUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime();
