// Decoding 8192 × 8192 8-bit gray TIFFs with horizontal predictor, LZW and
// Deflate (the environment variable TESK_TIFF_BENCH_SIZE sets another side
// length): our reader next to libtiff's own decoding of the same file, measured
// in the same program; our uncompressed writer; and opening a tiled LZW file of
// twice the side (16384², 256 × 256 tiles) with the anonymous memory it takes.
// libtiff is linked here only, to make the test files and to compare against.

#include "Biggraphics/tiff/Tiff.h"

#include "RssAnon.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A gray file written once by libtiff with the horizontal predictor: strips
// of about 8 KB, or 256 × 256 tiles when `tiled`.
std::string WriteFile(const std::string& label, int side, uint16_t compression, bool tiled) {
  std::string name =
      (fs::temp_directory_path() / ("tesk-bench-" + label + "-" + std::to_string(side) + ".tif")).string();
  if (fs::exists(name)) fs::remove(name);
  TIFF* tif = TIFFOpen(name.c_str(), "w");
  if (tif == nullptr) throw std::runtime_error("cannot create " + name);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (tiled) {
    const int tile = 256;
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, tile);
    std::vector<uint8_t> pixels(size_t{tile} * tile);
    for (int y0 = 0; y0 < side; y0 += tile)
      for (int x0 = 0; x0 < side; x0 += tile) {
        for (int y = 0; y < tile; ++y)
          for (int x = 0; x < tile; ++x) pixels[size_t(y) * tile + x] = PixelAt(x0 + x, y0 + y);
        if (TIFFWriteTile(tif, pixels.data(), static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), 0, 0) < 0)
          throw std::runtime_error("write failed");
      }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::max(1, 8192 / side));
    std::vector<uint8_t> row(static_cast<size_t>(side));
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) row[x] = PixelAt(x, y);
      if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) throw std::runtime_error("write failed");
    }
  }
  TIFFClose(tif);
  return name;
}

const std::string& LzwFile() {
  static const std::string path = WriteFile("lzw", Side(), COMPRESSION_LZW, false);
  return path;
}

const std::string& DeflateFile() {
  static const std::string path = WriteFile("deflate", Side(), COMPRESSION_ADOBE_DEFLATE, false);
  return path;
}

const std::string& TiledLzwFile() {
  static const std::string path = WriteFile("tiled-lzw", 2 * Side(), COMPRESSION_LZW, true);
  return path;
}

void TeskDecode(benchmark::State& state, const std::string& file) {
  const int side = Side();
  for (auto _ : state) {
    TTiff tiff;
    tiff.LoadFromFile(file);
    benchmark::DoNotOptimize(static_cast<const TTiff&>(tiff).GetScanline(side - 1));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{side} * side);
}

void LibtiffDecode(benchmark::State& state, const std::string& file) {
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

void TeskDecodeLzw(benchmark::State& state) { TeskDecode(state, LzwFile()); }
void LibtiffDecodeLzw(benchmark::State& state) { LibtiffDecode(state, LzwFile()); }
void TeskDecodeDeflate(benchmark::State& state) { TeskDecode(state, DeflateFile()); }
void LibtiffDecodeDeflate(benchmark::State& state) { LibtiffDecode(state, DeflateFile()); }

// Opening the tiled file; the counters give the most anonymous memory seen
// while it loads (sampled at each progress step) and its growth over the start.
void TeskOpenTiledLzw(benchmark::State& state) {
  const std::string& file = TiledLzwFile();
  const int side = 2 * Side();
  double before = 0, peak = 0;
  for (auto _ : state) {
    before = RssAnonMiB();
    peak = before;
    TTiff tiff;
    tiff.OnProgress = [&](TGraphic&, TProgressStage, uint8_t, bool, const TRect&, const std::string&) {
      peak = std::max(peak, RssAnonMiB());
    };
    tiff.LoadFromFile(file);
    peak = std::max(peak, RssAnonMiB());
    benchmark::DoNotOptimize(static_cast<const TTiff&>(tiff).GetScanline(side - 1));
  }
  state.counters["PeakRssAnonMiB"] = peak;
  state.counters["RssAnonGrowthMiB"] = peak - before;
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
BENCHMARK(TeskDecodeDeflate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibtiffDecodeDeflate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TeskOpenTiledLzw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(TeskSaveUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime();
