// How well restorations restore, not how fast: photographs from the shared
// test data blurred with reflected borders (Gaussian σ = 1, 2, 3 px, a 9-px
// motion line) plus noise of 1 and 5 grey levels, restored with the
// first-run parameters, with the suggested alpha (GCV) and with the best
// alpha of a search. Each case runs once and reports PSNR counters (dB):
// input, first_run, suggested, best, and the two alphas.
//
//   restore_quality_bench [--benchmark_filter=…]   (TESK_TESTDATA names the
//   shared test data folder; /work/shared/testdata otherwise)

#include "Ir_restore_Params.h"
#include "Ir_restore_Run.h"
#include "Ir_restore_Suggest.h"

#include "Biggraphics/ImageFiles.h"
#include "tests/plugins/restore/RestoreTestImages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string TestData(const char* name) {
  const char* root = std::getenv("TESK_TESTDATA");
  return std::string(root != nullptr ? root : "/work/shared/testdata") + "/" + name;
}

// The colour photograph (512 × 384), or its gray luminance.
std::unique_ptr<TBigBitmap> Photo(bool colour) {
  TImageFile file = LoadImageFile(TestData("tiff/quad-lzw-compat.tiff"));
  auto photo = std::make_unique<TBigBitmap>();
  const TBigBitmap& source = *file.Bitmap;
  if (colour) {
    MakeImage(*photo, pf24bit, source.GetWidth(), source.GetHeight(),
              [&](int x, int y, int ch) { return Sample(source, x, y, ch); });
  } else {
    MakeImage(*photo, pf8bit, source.GetWidth(), source.GetHeight(), [&](int x, int y, int) {
      return (299 * Sample(source, x, y, 1) + 587 * Sample(source, x, y, 2) + 114 * Sample(source, x, y, 3) + 500) /
             1000;
    });
  }
  return photo;
}

double RestoredPsnr(const TBigBitmap& blurred, const TBigBitmap& sharp, const TChannelSet& params) {
  TBigBitmap restored(blurred, false);
  if (!RestoreImage(blurred, &restored, params, {})) return 0;
  return PsnrOf(restored, sharp);
}

TChannelSet All(const TChannelParams& p) { return {p, p, p, p}; }

// args: colour (0/1), blur (0 … 2: Gaussian σ = 1, 2, 3 px; 3: motion 9 px),
// noise in grey levels, filter type.
void Quality(benchmark::State& state) {
  const bool colour = state.range(0) != 0;
  const int blurCase = static_cast<int>(state.range(1));
  const double noise = static_cast<double>(state.range(2));
  const auto filter = static_cast<uint8_t>(state.range(3));
  std::unique_ptr<TBigBitmap> sharp;
  try {
    sharp = Photo(colour);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  TChannelParams model;
  if (blurCase < 3) {
    model.BlurType = btGaussian;
    model.BlurA = static_cast<float>(PixelsToField(prGaussianS, blurCase + 1));
  } else {
    model.BlurType = btMotion;
    model.BlurA = static_cast<float>(PixelsToField(prMotionWidth, 9));
  }
  TBigBitmap blurred;
  BlurReflected(*sharp, model, noise, blurred);

  TChannelParams firstRun;
  firstRun.BlurType = btGaussian;
  firstRun.BlurA = FirstRunS;
  firstRun.FilterType = ftTikhonov;
  firstRun.FilterA = FirstRunAlpha;
  firstRun.FilterB = FirstRunBeta;

  TChannelParams p = model;
  p.FilterType = filter;
  p.FilterB = filter == ftTikhonov ? FirstRunBeta : 0.0f;
  for (auto _ : state) {
    TChannelSet suggested = All(p);
    SuggestAlphas(blurred, suggested, {});
    const int channel = colour ? 1 : 0;
    state.counters["input"] = PsnrOf(blurred, *sharp);
    state.counters["first_run"] = RestoredPsnr(blurred, *sharp, All(firstRun));
    state.counters["suggested"] = RestoredPsnr(blurred, *sharp, suggested);
    state.counters["alpha_suggested"] = suggested[static_cast<size_t>(channel)].FilterA;
    // The best alpha: quarter decades, then eighths around the best.
    double best = -1;
    double bestAlpha = 0;
    auto tryAlpha = [&](double logAlpha) {
      TChannelParams q = p;
      q.FilterA = static_cast<float>(std::pow(10.0, logAlpha));
      const double psnr = RestoredPsnr(blurred, *sharp, All(q));
      if (psnr > best) {
        best = psnr;
        bestAlpha = logAlpha;
      }
    };
    const double low = filter == ftWiener ? -3.0 : -6.0;
    for (double x = low; x <= low + 7.0; x += 0.25) tryAlpha(x);
    const double centre = bestAlpha;
    for (double x = centre - 0.25; x <= centre + 0.25; x += 0.125) tryAlpha(x);
    state.counters["best"] = best;
    state.counters["alpha_best"] = std::pow(10.0, bestAlpha);
  }
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int colour : {0, 1})
    for (int blur : {0, 1, 2, 3})
      for (int noise : {1, 5})
        for (int filter : {ftWiener, ftTikhonov, ftInverse}) b->Args({colour, blur, noise, filter});
}

BENCHMARK(Quality)->ArgNames({"colour", "blur", "noise", "filter"})->Apply(Cases)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
