// GSI load and save of an 8192 × 8192 16-bit image (TESK_GSI_BENCH_SIZE sets
// another side length), beside a plain read() of the same bytes, and the window
// scaling of that image to 8 bits.

#include "Biggraphics/GSIImage.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads the variable again on every call; an unset, zero, negative or non-numeric value (atoi
// gives 0) falls back to 8192.
int Side() {
  const char* text = std::getenv("TESK_GSI_BENCH_SIZE");
  int side = text != nullptr ? std::atoi(text) : 0;
  return side > 0 ? side : 8192;
}

// A 16-bit ramp with some texture, written once per run and removed at exit.
class TGsiFile {
 public:
  // The folder name carries the process id, so two runs at once each write and delete their own
  // file.
  TGsiFile() {
    Folder = fs::temp_directory_path() / ("tesk-gsi-bench-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    Path = (Folder / "bench16.gsi").string();
    TGSIImage image;
    image.SetPixelFormat(pf16bit);
    image.SetWidth(Side());
    image.SetHeight(Side());
    for (int r = 0; r < Side(); ++r) {
      auto* row = reinterpret_cast<uint16_t*>(image.GetScanline(r));
      // Example: x = 10, r = 2 gives 1000 + 30 + (14 + 100) % 101 = 1043; even at x = 8191 the
      // value stays below 25700, well inside 16 bits.
      for (int x = 0; x < Side(); ++x) row[x] = static_cast<uint16_t>(1000 + x * 3 + (r * 7 + x * x) % 101);
    }
    image.SaveToFile(Path);
  }
  // The error_code overload keeps the destructor from throwing if the folder is already gone at
  // exit.
  ~TGsiFile() {
    std::error_code error;
    fs::remove_all(Folder, error);
  }
  fs::path Folder;
  std::string Path;
};

// The function-local static writes the file on the first call only, and its destructor removes the
// folder when the program ends.
TGsiFile& File() {
  static TGsiFile file;
  return file;
}

// The lower bound for loading: the same bytes read with plain read() calls into a buffer allocated
// before timing.
void BM_GsiReadBaseline(benchmark::State& state) {
  const std::string& path = File().Path;
  const auto size = static_cast<int64_t>(fs::file_size(path));
  std::vector<uint8_t> buffer(static_cast<size_t>(size));
  for (auto _ : state) {
    int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int64_t done = 0;
    while (done < size) {
      // A short read continues from the offset reached so far; end of file or an error (n <= 0)
      // ends the loop, and done keeps the count.
      ssize_t n = ::read(file, buffer.data() + done, static_cast<size_t>(size - done));
      if (n <= 0) break;
      done += n;
    }
    ::close(file);
    benchmark::DoNotOptimize(done);
  }
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_GsiLoad(benchmark::State& state) {
  const std::string& path = File().Path;
  const auto size = static_cast<int64_t>(fs::file_size(path));
  for (auto _ : state) {
    auto image = std::make_unique<TGSIImage>();
    image->LoadFromFile(path);
    benchmark::DoNotOptimize(image->GetHeight());
    // Freeing the loaded image is left out of the timed part.
    state.PauseTiming();
    image.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.SetItemsProcessed(state.iterations() * int64_t{Side()} * Side());
}

// The image is loaded once before timing; each pass recreates out.gsi through fmCreate and flushes
// it, so the disk write is timed.
void BM_GsiSave(benchmark::State& state) {
  TGSIImage image;
  image.LoadFromFile(File().Path);
  const std::string out = (File().Folder / "out.gsi").string();
  for (auto _ : state) {
    TFileStream stream(out, fmCreate);
    image.SaveToStream(stream);
    stream.Flush();
  }
  // The byte rate uses the size of the last file written.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(out)));
  state.SetItemsProcessed(state.iterations() * int64_t{Side()} * Side());
}

void BM_Scale16To8(benchmark::State& state) {
  TGSIImage image;
  image.LoadFromFile(File().Path);
  for (auto _ : state) {
    // Declared inside the loop, so every call starts from the same three values.
    int kind = 1, centre = 0, width = 0;
    auto scaled = Scale16To8(image, kind, centre, width);
    benchmark::DoNotOptimize(scaled->GetHeight());
    state.PauseTiming();
    scaled.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{Side()} * Side());
}

}  // namespace

BENCHMARK(BM_GsiReadBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GsiLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GsiSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scale16To8)->Unit(benchmark::kMillisecond)->UseRealTime();
