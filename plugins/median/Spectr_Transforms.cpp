// The forward and inverse transforms of the sample types, on the engine of
// imaging/Fourier. Two real lines share one complex transform on the way in
// and on the way out, and only the N/2 + 1 column transforms that Hermitian
// symmetry does not give are computed.

#include "Spectr.h"

#include "SpectrProgress.h"
#include "imaging/Fourier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

void CheckTransform(const TBigBitmap& samples, const TBigBitmap& real, const TBigBitmap& imaginary,
                    TPixelFormat format, const std::string& prefix, const char* samplesText) {
  if (samples.GetPixelFormat() != format) throw Exception(prefix + samplesText);
  if (imaginary.GetPixelFormat() != pf32bit) throw Exception(prefix + "Incorrect Imaginary data format");
  if (real.GetPixelFormat() != pf32bit) throw Exception(prefix + "Incorrect Real data format");
  const int n = samples.GetWidth();
  for (const TBigBitmap* image : {&samples, &real, &imaginary})
    if (image->GetWidth() != n || image->GetHeight() != n) throw Exception(prefix + "Incorrect data size");
  if (!Fourier::IsPowerOfTwo(n)) throw Exception(prefix + "Imagesize must be power of 2");
}

// The N × N complex work square (rows of 2N values) and the line transforms
// of one direction on it; a side of 1 needs no butterflies.
template <typename Work>
class TWorkSquare {
 public:
  TWorkSquare(int n, int sign) : N(n), Values(new Work[2 * size_t(n) * size_t(n)]) {
    if (n > 1) Plan.emplace(n, sign);
  }
  Work* Row(int r) { return Values.get() + 2 * std::ptrdiff_t{N} * r; }
  // Transforms `count` lines from row `first`, `step` rows apart, and
  // multiplies them by `scale`.
  void Lines(int first, int count, int step, Work scale) {
    if (!Plan) {
      for (int i = 0; i < count; ++i) {
        Row(first + i * step)[0] *= scale;
        Row(first + i * step)[1] *= scale;
      }
      return;
    }
    std::vector<Work> scratch(Plan->ScratchSize());
    Plan->Lines(Row(first), count, 2 * std::ptrdiff_t{N} * step, scale, scratch.data());
  }
  void Transpose() { Fourier::TransposeSquare(Values.get(), N, 2 * std::ptrdiff_t{N}, Fourier::WorkersFor(N, 256)); }

 private:
  int N;
  std::unique_ptr<Work[]> Values;
  std::optional<Fourier::TPlan<Work>> Plan;
};

template <typename Sample>
std::vector<const Sample*> SampleRows(const TBigBitmap& image) {
  std::vector<const Sample*> rows(static_cast<size_t>(image.GetHeight()));
  for (int r = 0; r < image.GetHeight(); ++r) rows[size_t(r)] = reinterpret_cast<const Sample*>(image.GetScanline(r));
  return rows;
}

template <typename Sample>
std::vector<Sample*> SampleRows(TBigBitmap& image) {
  std::vector<Sample*> rows(static_cast<size_t>(image.GetHeight()));
  for (int r = 0; r < image.GetHeight(); ++r) rows[size_t(r)] = reinterpret_cast<Sample*>(image.GetScanline(r));
  return rows;
}

template <typename Sample, typename Work>
Sample ToSample(Work value) {
  if constexpr (std::is_same_v<Sample, float>) {
    return static_cast<float>(value);
  } else {
    const Work rounded = std::nearbyint(value);
    return static_cast<Sample>(std::clamp<Work>(rounded, 0, std::numeric_limits<Sample>::max()));
  }
}

template <typename Sample, typename Work>
bool Forward(const TBigBitmap& input, TBigBitmap& real, TBigBitmap& imaginary, TProgressQuery query, void* context,
             TPixelFormat format, const std::string& prefix) {
  CheckTransform(input, real, imaginary, format, prefix, "Incorrect input data format");
  const int n = input.GetWidth();
  const auto in = SampleRows<Sample>(input);
  const auto re = SampleRows<float>(real);
  const auto im = SampleRows<float>(imaginary);
  TWorkSquare<Work> work(n, +1);
  TQueryTicker ticker(query, context, int64_t{n} * n + int64_t{n} * (n / 2 + 1));

  // Rows k and k + 1 as one complex line, then their two spectra apart.
  const bool rowsDone = RunChunks((n + 1) / 2, 2 * int64_t{n}, ticker, [&](int begin, int end) {
    for (int p = begin; p < end; ++p) {
      Work* line = work.Row(2 * p);
      const Sample* x = in[size_t(2 * p)];
      const Sample* y = 2 * p + 1 < n ? in[size_t(2 * p + 1)] : nullptr;
      for (int i = 0; i < n; ++i) {
        line[2 * i] = static_cast<Work>(x[i]);
        line[2 * i + 1] = y ? static_cast<Work>(y[i]) : Work(0);
      }
    }
    work.Lines(2 * begin, end - begin, 2, Work(1));
    for (int p = begin; p < end; ++p)
      if (2 * p + 1 < n) Fourier::SeparateRealPair(work.Row(2 * p), work.Row(2 * p + 1), n);
  });
  if (!rowsDone) return false;
  work.Transpose();

  // Row j of the transposed square is the column of horizontal frequency j;
  // rows n − j follow as mirrored conjugates.
  const Work scale = Work(1) / (Work(n) * Work(n));
  return RunChunks(n / 2 + 1, n, ticker, [&](int begin, int end) {
    end = std::min(end, n);
    work.Lines(begin, end - begin, 1, scale);
    for (int j = begin; j < end; ++j) {
      const Work* line = work.Row(j);
      for (int i = 0; i < n; ++i) {
        re[size_t(j)][i] = static_cast<float>(line[2 * i]);
        im[size_t(j)][i] = static_cast<float>(line[2 * i + 1]);
      }
      if (j == 0 || 2 * j == n) continue;
      float* mirrorRe = re[size_t(n - j)];
      float* mirrorIm = im[size_t(n - j)];
      for (int i = 0; i < n; ++i) {
        const int k = i == 0 ? 0 : n - i;
        mirrorRe[k] = static_cast<float>(line[2 * i]);
        mirrorIm[k] = static_cast<float>(-line[2 * i + 1]);
      }
    }
  });
}

template <typename Sample, typename Work>
bool Inverse(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output, TProgressQuery query,
             void* context, TPixelFormat format, const std::string& prefix) {
  CheckTransform(output, real, imaginary, format, prefix, "Incorrect output data format");
  const int n = output.GetWidth();
  const auto re = SampleRows<float>(real);
  const auto im = SampleRows<float>(imaginary);
  const auto out = SampleRows<Sample>(output);
  TWorkSquare<Work> work(n, -1);
  TQueryTicker ticker(query, context, int64_t{n} * n + int64_t{n} * n / 2);

  const bool rowsDone = RunChunks(n, n, ticker, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) {
      Work* line = work.Row(j);
      for (int i = 0; i < n; ++i) {
        line[2 * i] = re[size_t(j)][i];
        line[2 * i + 1] = im[size_t(j)][i];
      }
    }
    work.Lines(begin, end - begin, 1, Work(1));
  });
  if (!rowsDone) return false;
  work.Transpose();

  // Rows j and j + 1 hold spectra of real lines: one complex line gives both.
  return RunChunks((n + 1) / 2, n, ticker, [&](int begin, int end) {
    for (int p = begin; p < end; ++p)
      if (2 * p + 1 < n) Fourier::JoinRealPair(work.Row(2 * p), work.Row(2 * p + 1), n);
    work.Lines(2 * begin, end - begin, 2, Work(1));
    for (int p = begin; p < end; ++p) {
      const Work* line = work.Row(2 * p);
      Sample* first = out[size_t(2 * p)];
      for (int i = 0; i < n; ++i) first[i] = ToSample<Sample>(line[2 * i]);
      if (2 * p + 1 == n) continue;
      Sample* second = out[size_t(2 * p + 1)];
      for (int i = 0; i < n; ++i) second[i] = ToSample<Sample>(line[2 * i + 1]);
    }
  });
}

}  // namespace

bool DirectFourier8bit(const TBigBitmap& input, TBigBitmap& real, TBigBitmap& imaginary, TProgressQuery query,
                       void* context) {
  return Forward<uint8_t, float>(input, real, imaginary, query, context, pf8bit, "DirectFourier8bit: ");
}

bool DirectFourier16bit(const TBigBitmap& input, TBigBitmap& real, TBigBitmap& imaginary, TProgressQuery query,
                        void* context) {
  return Forward<uint16_t, double>(input, real, imaginary, query, context, pf16bit, "DirectFourier16bit: ");
}

bool DirectFourier32bit(const TBigBitmap& input, TBigBitmap& real, TBigBitmap& imaginary, TProgressQuery query,
                        void* context) {
  return Forward<float, float>(input, real, imaginary, query, context, pf32bit, "DirectFourier32bit: ");
}

bool InverseFourier8bit(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output,
                        TProgressQuery query, void* context) {
  return Inverse<uint8_t, float>(real, imaginary, output, query, context, pf8bit, "InverseFourier8bit: ");
}

bool InverseFourier16bit(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output,
                         TProgressQuery query, void* context) {
  return Inverse<uint16_t, double>(real, imaginary, output, query, context, pf16bit, "InverseFourier16bit: ");
}

bool InverseFourier32bit(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output,
                         TProgressQuery query, void* context) {
  return Inverse<float, float>(real, imaginary, output, query, context, pf32bit, "InverseFourier32bit: ");
}
