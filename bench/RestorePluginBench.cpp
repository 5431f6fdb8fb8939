// A colour restoration through the plug-in's run path: the dialog on a 24-bit
// 2048 × 2048 image with Gaussian (S = 3) and Wiener (alpha 0.1) already in
// its fields, from "Restore" to the last row written into the host's image
// (settings, comment, the "Communication" request, the three channels). The
// same restoration through the core alone shows the plug-in's own share, as
// does the run on a 16 × 16 image, which is nearly all fixed cost; a gray run
// of the same size shows the memory a single channel needs. peak_MiB is
// the process's peak resident size; run each benchmark alone
// (--benchmark_filter=...) for its own figure.

#include "Ir_restore.h"

#include "plugins/PluginContract.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

constexpr int Side = 2048;

void MakeSource(TBigBitmap& image, TPixelFormat format, int side = Side) {
  image.Allocate(format, side, side, format == pf8bit ? CreateGrayPalette() : nullptr);
  for (int y = 0; y < side; ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int i = 0; i < image.RowBytes(); ++i) row[i] = static_cast<uint8_t>((i * 7 + y * 3 + (i ^ y)) & 0xFF);
  }
}

// The host's answer to command 0: one result image, made anew per request.
struct TResultHost {
  std::unique_ptr<TBigBitmap> Result;
  HWND Window = TeskCreateWindow(&Proc, this, nullptr);
  ~TResultHost() { TeskDestroyWindow(Window); }
  static intptr_t Proc(void* context, HWND, uint32_t, uintptr_t wParam, intptr_t lParam) {
    auto* host = static_cast<TResultHost*>(context);
    const auto format = static_cast<TPixelFormat>(ArgumentOf(wParam) & 0xFF);
    host->Result = std::make_unique<TBigBitmap>();
    host->Result->Allocate(format, WidthOf(lParam), HeightOf(lParam), format == pf8bit ? CreateGrayPalette() : nullptr);
    return host->Result->GetHandle() & 0xFFFF;
  }
};

void PeakCounter(benchmark::State& state) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_PluginRun(benchmark::State& state, TPixelFormat format, int side) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  std::string error;
  TIRrestore::ShowBox = [&state, &error](QWidget*, const QString& text, const QString&, QMessageBox::Icon) {
    error = text.toStdString();
    state.SkipWithError(error.c_str());
  };
  TBigBitmap source;
  MakeSource(source, format, side);
  TResultHost host;
  for (auto _ : state) {
    state.PauseTiming();
    auto dialog = std::make_unique<TIRrestore>(nullptr, source.GetHandle(), host.Window);
    dialog->show();
    for (int column = 0; column < 3; ++column) {
      TChannelColumn& c = dialog->Columns[static_cast<size_t>(column)];
      c.PageCtrlB->setCurrentIndex(1);
      c.Fields[prGaussianS]->setEditText("3");
      c.PageCtrlF->setCurrentIndex(1);
      c.Fields[prWienerAlpha]->setEditText("0.1");
    }
    state.ResumeTiming();
    dialog->BitBRestore->click();
    state.PauseTiming();
    if (dialog->result() != QDialog::Accepted) state.SkipWithError("the dialog did not close with OK");
    dialog.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * int64_t{side} * side);
  PeakCounter(state);
  qunsetenv("XDG_CONFIG_HOME");
}

// Into a new result image each time, as the host makes one for every run.
void BM_CoreRun(benchmark::State& state, TPixelFormat format) {
  TBigBitmap source;
  MakeSource(source, format);
  TChannelSet params{};
  params.fill({btGaussian, 3.0f, 0.0f, ftWiener, 0.1f, 0.0f});
  for (auto _ : state) {
    TBigBitmap result;
    result.Allocate(format, Side, Side, nullptr);
    if (!RestoreImage(source, &result, params, {})) state.SkipWithError("restoration stopped");
  }
  state.SetItemsProcessed(state.iterations() * int64_t{Side} * Side);
  PeakCounter(state);
}

}  // namespace

BENCHMARK_CAPTURE(BM_PluginRun, Colour, pf24bit, Side)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_CoreRun, Colour, pf24bit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PluginRun, Gray, pf8bit, Side)->Unit(benchmark::kMillisecond)->UseRealTime();
// The plug-in's fixed cost of a run (settings, comment, request, bar, events)
// on a colour image of the smallest transform size.
BENCHMARK_CAPTURE(BM_PluginRun, ColourTiny, pf24bit, 16)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
