// JPEG decoding and encoding of a 4096 × 4096 colour picture (the environment
// variable TESK_JPEG_BENCH_SIZE sets another side length) through TJPEGImage,
// in memory so that only the codec and the row copies are measured.

#include "Biggraphics/Jpeg.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

int Side() {
  const char* text = std::getenv("TESK_JPEG_BENCH_SIZE");
  const int side = text != nullptr ? std::atoi(text) : 0;
  return side > 0 ? side : 4096;
}

// Allocated on the heap and never deleted, so the picture outlives static destruction; the lambda
// fills it once.
TJPEGImage& Picture() {
  static TJPEGImage& image = *[] {
    auto* made = new TJPEGImage;  // lives for the whole run
    const int side = Side();
    made->SetPixelFormat(pf24bit);
    made->SetWidth(side);
    made->SetHeight(side);
    for (int y = 0; y < side; ++y) {
      uint8_t* row = made->GetScanline(y);
      for (int x = 0; x < side; ++x) {
        // The red and blue channels stay within 28 to 228 (128 ± 100). At x = 0, red is 128; at y
        // = 0, blue is 228.
        row[3 * x] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.01));
        row[3 * x + 1] = static_cast<uint8_t>((x ^ y) & 0xFF);
        row[3 * x + 2] = static_cast<uint8_t>(128 + 100 * std::cos(y * 0.013));
      }
    }
    return made;
  }();
  return image;
}

const std::vector<uint8_t>& Encoded() {
  static const std::vector<uint8_t> bytes = [] {
    TMemoryStream stream;
    // This sets quality on the shared picture; the bytes are made on the first call only, and
    // JpegEncode later overwrites the quality.
    Picture().CompressionQuality = 75;
    Picture().SaveToStream(stream);
    return stream.Memory();
  }();
  return bytes;
}

void JpegDecode(benchmark::State& state) {
  const auto& bytes = Encoded();
  for (auto _ : state) {
    TJPEGImage image;
    // The decoder reads the stored bytes straight from memory, so no file access is timed.
    TByteStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    image.LoadFromStream(stream);
    benchmark::DoNotOptimize(static_cast<const TJPEGImage&>(image).GetScanline(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t{Side()} * Side());
}

void JpegEncode(benchmark::State& state) {
  TJPEGImage& image = Picture();
  // The quality stays on the shared picture after this run, for whatever saves it next.
  image.CompressionQuality = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TMemoryStream stream;
    image.SaveToStream(stream);
    benchmark::DoNotOptimize(stream.Memory().data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{Side()} * Side());
}

}  // namespace

BENCHMARK(JpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JpegEncode)->Arg(50)->Arg(90)->Unit(benchmark::kMillisecond)->UseRealTime();
