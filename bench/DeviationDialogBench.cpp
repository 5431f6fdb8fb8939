// The deviation dialog's measurement of a 24-bit 8192 × 8192 pair by
// brightness, the pictures already read (a channel chosen again measures
// anew), against its bare routines: two LuminosityImage and one
// ImageDeviation. The difference is the dialog's own share: its progress
// query, which lets events run a hundred times, and its bookkeeping.

#include "StatDev.h"

#include "Biggraphics/ImageFiles.h"
#include "imaging/RGBChan.h"
#include "imaging/Stat.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int Side = 8192;

std::unique_ptr<TBigBitmap> Colour(uint32_t seed) {
  auto image = std::make_unique<TBigBitmap>();
  image->Allocate(pf24bit, Side, Side, nullptr);
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < Side; ++y) {
    uint8_t* row = image->GetScanline(y);
    for (int i = 0; i < 3 * Side; ++i) {
      state = state * 1103515245u + 12345;
      row[i] = static_cast<uint8_t>(state >> 16);
    }
  }
  return image;
}

struct TPair {
  QTemporaryDir Folder;
  std::unique_ptr<TBigBitmap> X = Colour(1), Y = Colour(2);
  QString First = Folder.filePath("first.bmp"), Second = Folder.filePath("second.bmp");
  TPair() {
    SaveImageFile(*X, First.toStdString(), {});
    SaveImageFile(*Y, Second.toStdString(), {});
  }
};

TPair& Pair() {
  static TPair pair;
  return pair;
}

void SetPixels(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Side * Side);
}

void BM_DialogBrightness(benchmark::State& state) {
  TStat2 dialog(nullptr);
  dialog.FilenameEdit1->SetFileName(Pair().First);
  dialog.FilenameEdit2->SetFileName(Pair().Second);
  dialog.Button1Click();  // reads the pair and measures it once
  for (auto _ : state) dialog.ComboBox1Click();
  SetPixels(state);
  state.SetLabel(dialog.Label3->text().toStdString());
}
BENCHMARK(BM_DialogBrightness)->Unit(benchmark::kMillisecond);

void BM_BareBrightness(benchmark::State& state) {
  TBigBitmap x8, y8;
  for (auto _ : state) {
    LuminosityImage(*Pair().X, x8, nullptr, nullptr);
    LuminosityImage(*Pair().Y, y8, nullptr, nullptr);
    TDeviationResult result;
    ImageDeviation(x8, y8, result, nullptr, nullptr);
    benchmark::DoNotOptimize(result);
  }
  SetPixels(state);
}
BENCHMARK(BM_BareBrightness)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
