// BMP load and save of a large picture (8192 × 8192 by default; the
// environment variable TESK_BMP_BENCH_SIZE sets another side length, e.g. a
// small one for a run under callgrind), next to the cost of reading the same
// bytes with plain read(), so one run shows how far the reader is from the
// copy it cannot avoid.

#include "Biggraphics/Biggraphics.h"
#include "Biggraphics/ImageFiles.h"
#include "platform/TempStore.h"

#include "RssAnon.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Side() {
  const char* text = std::getenv("TESK_BMP_BENCH_SIZE");
  const int side = text != nullptr ? std::atoi(text) : 0;
  return side > 0 ? side : 8192;
}

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads a whole file with read() into `buffer`; returns the bytes read.
int64_t ReadAll(const std::string& path, std::vector<uint8_t>& buffer) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) throw std::runtime_error("cannot open " + path);
  int64_t done = 0;
  for (;;) {
    if (static_cast<size_t>(done) == buffer.size()) buffer.resize(buffer.size() * 2 + 4096);
    const ssize_t n = ::read(file, buffer.data() + done, buffer.size() - static_cast<size_t>(done));
    if (n <= 0) break;
    done += n;
  }
  ::close(file);
  return done;
}

// The test pictures, written once per run straight from bytes (so the load
// figures do not depend on the writer) into a folder of their own under
// $TMPDIR, read once so the page cache holds them, and removed at exit.
class TBenchFiles {
 public:
  ~TBenchFiles() {
    std::error_code error;
    if (!Folder.empty()) fs::remove_all(Folder, error);
  }

  const std::string& Path(int bits) {
    auto found = Paths.find(bits);
    if (found != Paths.end()) return found->second;
    if (Folder.empty()) MakeFolder();
    const std::string path = (Folder / ("bench" + std::to_string(bits) + ".bmp")).string();
    Write(path, bits);
    std::vector<uint8_t> buffer(static_cast<size_t>(fs::file_size(path)));
    ReadAll(path, buffer);
    return Paths.emplace(bits, path).first->second;
  }

  std::string OutputPath(int bits) {
    if (Folder.empty()) MakeFolder();
    return (Folder / ("saved" + std::to_string(bits) + ".bmp")).string();
  }

 private:
  void MakeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/tesk-bmpbench-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Folder = name.data();
  }

  static void Write(const std::string& path, int bits) {
    const int side = Side();
    const uint32_t colors = bits == 8 ? 256 : 0;
    const uint32_t offset = 14 + 40 + 4 * colors;
    const size_t rowBytes = (static_cast<size_t>(side) * bits + 31) / 32 * 4;
    std::vector<uint8_t> head(offset, 0);
    head[0] = 'B';
    head[1] = 'M';
    Put32(head, 2, static_cast<uint32_t>(offset + rowBytes * side));
    Put32(head, 10, offset);
    Put32(head, 14, 40);
    Put32(head, 18, static_cast<uint32_t>(side));
    Put32(head, 22, static_cast<uint32_t>(side));
    Put16(head, 26, 1);
    Put16(head, 28, static_cast<uint16_t>(bits));
    Put32(head, 34, static_cast<uint32_t>(rowBytes * side));
    Put32(head, 46, colors);
    for (uint32_t i = 0; i < colors; ++i)
      head[54 + 4 * i] = head[55 + 4 * i] = head[56 + 4 * i] = static_cast<uint8_t>(i);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    std::vector<uint8_t> row(rowBytes, 0);
    for (int y = 0; y < side; ++y) {
      for (size_t x = 0; x < static_cast<size_t>(side) * bits / 8; ++x)
        row[x] = static_cast<uint8_t>(x * 7 + static_cast<size_t>(y) * 3);
      out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(rowBytes));
    }
    if (!out) throw std::runtime_error("cannot write " + path);
  }

  fs::path Folder;
  std::map<int, std::string> Paths;
};

TBenchFiles& Files() {
  static TBenchFiles files;
  return files;
}

void BM_LoadFromFile(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const std::string& path = Files().Path(bits);
  const int64_t fileBytes = static_cast<int64_t>(fs::file_size(path));
  for (auto _ : state) {
    auto image = std::make_unique<TBigBitmap>();
    image->LoadFromFile(path);
    benchmark::DoNotOptimize(image->GetHeight());
    // Freeing the store (the kernel drops its cached pages) is not loading.
    state.PauseTiming();
    image.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * fileBytes);
  state.SetItemsProcessed(state.iterations() * int64_t{Side()} * Side());

  const double before = RssAnonMiB();
  TBigBitmap alive;
  alive.LoadFromFile(path);
  state.counters["RssAnonMB"] = RssAnonMiB();
  state.counters["RssAnonGrowthMB"] = RssAnonMiB() - before;
}

// The copy a loader cannot avoid: the same bytes into a buffer that is reused,
// so its pages are already resident.
void BM_ReadBaseline(benchmark::State& state) {
  const std::string& path = Files().Path(static_cast<int>(state.range(0)));
  const int64_t fileBytes = static_cast<int64_t>(fs::file_size(path));
  std::vector<uint8_t> buffer(static_cast<size_t>(fileBytes) + 1, 1);
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(path, buffer));
  state.SetBytesProcessed(state.iterations() * fileBytes);
}

// The same read() into a new file-backed mapping of the platform layer per
// iteration, as a load does: the gap to the baseline is the price of fresh
// store pages, apart from anything the reader itself does.
void BM_ReadIntoNewTempStore(benchmark::State& state) {
  const std::string& path = Files().Path(static_cast<int>(state.range(0)));
  const int64_t fileBytes = static_cast<int64_t>(fs::file_size(path));
  for (auto _ : state) {
    TTempStore store{-1, nullptr, 0};
    if (TeskCreateTempStore(nullptr, static_cast<uint64_t>(fileBytes), &store, nullptr, 0) != tsOk) {
      state.SkipWithError("cannot create a temporary store");
      break;
    }
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int64_t done = 0;
    while (done < fileBytes) {
      const ssize_t n = ::read(file, static_cast<uint8_t*>(store.Mapping) + done,
                               static_cast<size_t>(fileBytes - done));
      if (n <= 0) break;
      done += n;
    }
    ::close(file);
    benchmark::DoNotOptimize(done);
    TeskCloseTempStore(&store);
  }
  state.SetBytesProcessed(state.iterations() * fileBytes);
}

// The same bytes moved by copy_file_range() from the BMP into the store's file,
// which fills the store's pages without zeroing them first or faulting each
// one in: the ceiling of a load that hands the rows to the kernel this way.
void BM_CopyFileRangeIntoNewTempStore(benchmark::State& state) {
  const std::string& path = Files().Path(static_cast<int>(state.range(0)));
  const int64_t fileBytes = static_cast<int64_t>(fs::file_size(path));
  for (auto _ : state) {
    TTempStore store{-1, nullptr, 0};
    if (TeskCreateTempStore(nullptr, static_cast<uint64_t>(fileBytes), &store, nullptr, 0) != tsOk) {
      state.SkipWithError("cannot create a temporary store");
      break;
    }
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    loff_t in = 0;
    loff_t out = 0;
    while (in < fileBytes) {
      const ssize_t n = ::copy_file_range(file, &in, store.File, &out,
                                          static_cast<size_t>(fileBytes - in), 0);
      if (n <= 0) break;
    }
    ::close(file);
    benchmark::DoNotOptimize(static_cast<volatile uint8_t*>(store.Mapping)[fileBytes - 1]);
    TeskCloseTempStore(&store);
  }
  state.SetBytesProcessed(state.iterations() * fileBytes);
}

// SaveToFile writes a temporary file, forces it to the disk and renames it, so
// this figure includes the disk; the stream figure below does not.
void BM_SaveToFile(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  TBigBitmap image;
  image.LoadFromFile(Files().Path(bits));
  const std::string out = Files().OutputPath(bits);
  for (auto _ : state) image.SaveToFile(out);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(out)));
  state.SetItemsProcessed(state.iterations() * int64_t{Side()} * Side());
  std::error_code error;
  fs::remove(out, error);
}

void BM_SaveToStream(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  TBigBitmap image;
  image.LoadFromFile(Files().Path(bits));
  const std::string out = Files().OutputPath(bits);
  for (auto _ : state) {
    TFileStream stream(out, fmCreate);
    image.SaveToStream(stream);
    stream.Flush();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(out)));
  state.SetItemsProcessed(state.iterations() * int64_t{Side()} * Side());
  std::error_code error;
  fs::remove(out, error);
}

// Removes what the iteration before wrote, outside the timing, so that every
// iteration writes a new file and none pays for freeing the last one's blocks
// (tens of milliseconds for 64 MB on a file system mounted with discard).
void RemoveUntimed(benchmark::State& state, const std::string& path) {
  state.PauseTiming();
  std::error_code error;
  fs::remove(path, error);
  state.ResumeTiming();
}

// What `teskcli convert IN OUT` does in the process, next to what `cp IN OUT`
// does (one copy_file_range of the whole file into a new one): the ratio of
// the two is the cost of a convert over a copy. The convert also forces its
// file to the disk before renaming it, which the copy does not.
void BM_ConvertFile(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const bool toGsi = state.range(1) != 0;
  const std::string& in = Files().Path(bits);
  const std::string out = Files().OutputPath(bits) + (toGsi ? ".gsi" : ".bmp");
  for (auto _ : state) {
    RemoveUntimed(state, out);
    TImageFile file = LoadImageFile(in);
    TSaveOptions save;
    save.Comment = file.WindowComment;
    SaveImageFile(*file.Bitmap, out, save);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(in)));
  std::error_code error;
  fs::remove(out, error);
}

void BM_CopyFile(benchmark::State& state) {
  const std::string& in = Files().Path(static_cast<int>(state.range(0)));
  const std::string out = Files().OutputPath(static_cast<int>(state.range(0))) + ".copy";
  const int64_t bytes = static_cast<int64_t>(fs::file_size(in));
  for (auto _ : state) {
    RemoveUntimed(state, out);
    const int from = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (int64_t done = 0; done < bytes;) {
      const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(bytes - done), 0);
      if (n <= 0) break;
      done += n;
    }
    ::close(from);
    ::close(to);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  std::error_code error;
  fs::remove(out, error);
}

BENCHMARK(BM_CopyFile)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertFile)
    ->ArgsProduct({{8, 24}, {0, 1}})
    ->ArgNames({"bits", "gsi"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_ReadBaseline)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadIntoNewTempStore)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFileRangeIntoNewTempStore)
    ->Arg(8)
    ->Arg(24)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LoadFromFile)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveToStream)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveToFile)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
