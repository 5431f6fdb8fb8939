// The first view of a 16-bit image: opening an 8192 × 8192 16-bit TIFF as the
// host and `teskcli info` do (uncompressed, so reading is as fast as it gets
// and the window's share the largest), with and without finding the value
// window, and finding the window alone. TESK_FIRST_VIEW_BENCH_SIZE sets
// another side length.

#include "DisplayWindow.h"

#include "Biggraphics/ImageFiles.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Side() {
  const char* text = std::getenv("TESK_FIRST_VIEW_BENCH_SIZE");
  const int side = text != nullptr ? std::atoi(text) : 0;
  return side > 0 ? side : 8192;
}

// A camera's 12-bit picture: shading with grain, written once.
const std::string& CameraFile() {
  static const std::string name = [] {
    const int side = Side();
    std::string path = (fs::temp_directory_path() / ("tesk-bench-camera16-" + std::to_string(side) + ".tif")).string();
    TempDir = fs::temp_directory_path().string();
    TBigBitmap image;
    image.Allocate(pf16bit, side, side, nullptr);
    for (int y = 0; y < side; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(image.GetScanline(y));
      for (int x = 0; x < side; ++x)
        row[x] = static_cast<uint16_t>((x / 3 + y / 5 + ((static_cast<uint32_t>(x) * 2654435761u) >> 26)) % 4096);
    }
    SaveImageFile(image, path, {});
    return path;
  }();
  return name;
}

void LoadTiff16(benchmark::State& state) {
  const std::string& file = CameraFile();
  for (auto _ : state) {
    TImageFile loaded = LoadImageFile(file);
    benchmark::DoNotOptimize(loaded.Bitmap->GetHeight());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{Side()} * Side() * 2);
}

void LoadTiff16WithFirstView(benchmark::State& state) {
  const std::string& file = CameraFile();
  for (auto _ : state) {
    TImageFile loaded = LoadImageFile(file);
    // As for a file that stores no display setting.
    benchmark::DoNotOptimize(FirstDisplayWindow(*loaded.Bitmap, false));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{Side()} * Side() * 2);
}

void FirstViewAlone(benchmark::State& state) {
  const TImageFile loaded = LoadImageFile(CameraFile());
  for (auto _ : state) benchmark::DoNotOptimize(FirstDisplayWindow(*loaded.Bitmap, false));
  state.SetBytesProcessed(state.iterations() * int64_t{Side()} * Side() * 2);
}

}  // namespace

BENCHMARK(LoadTiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadTiff16WithFirstView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstViewAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
