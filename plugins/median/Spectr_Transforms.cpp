// The forward and inverse transforms of the sample types, on the engine of
// imaging/Fourier. Two real lines share one complex transform on the way in
// and on the way out, and only the N/2 + 1 column transforms that Hermitian
// symmetry does not give are computed.

#include "Spectr.h"

#include "SpectrProgress.h"
#include "imaging/Fourier.h"
#include "imaging/Fourier_Paths.h"
#include "imaging/Workers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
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

// The complex work array of `rows` rows of `width` values (2 · width Work
// each), the line transforms of one direction on lines of N, on its rows
// and its columns, and a work space per worker; a side of 1 needs no
// butterflies.
template <typename Work>
class TWorkSquare {
 public:
  TWorkSquare(int n, int rows, int width, int sign, int workers)
      : N(n),
        Width(width),
        Values(Fourier::AllocateArray<Work>(2 * size_t(width) * size_t(rows))) {
    if (!Values) throw std::bad_alloc();
    if (n == 1) return;
    Plan.emplace(n, sign);
    Scratch = Fourier::AllocateWorkSpace<Work>(Plan->ScratchSize() * size_t(workers));
  }
  Work* Row(int r) { return Values.get() + 2 * std::ptrdiff_t{Width} * r; }
  // Transforms up to sixteen lines of N values at `lines`, `stride` Work
  // apart, with the work space of `worker`.
  void Transform(Work* lines, int count, std::ptrdiff_t stride, int worker) {
    if (Plan) Plan->Lines(lines, count, stride, Work(1), WorkSpace(worker));
  }
  // Transforms `count` columns from column `first` into the plane rows of
  // the same numbers, times `scale`.
  void ColumnsToRows(int first, int count, Work scale, const std::vector<float*>& re, const std::vector<float*>& im,
                     int worker) {
    if (!Plan) {
      re[0][0] = static_cast<float>(Values[0] * scale);
      im[0][0] = static_cast<float>(Values[1] * scale);
      return;
    }
    Plan->ColumnsToRows(Row(0) + 2 * first, count, 2 * std::ptrdiff_t{Width}, scale, re.data() + first,
                        im.data() + first, WorkSpace(worker));
  }
  // Transforms `count` plane rows from row `first` into the columns 0 …
  // count − 1 of `data`, whose rows are `rowStride` Work apart.
  template <typename TRows>
  void RowsToColumns(int first, int count, const TRows& re, const TRows& im, Work* data, std::ptrdiff_t rowStride,
                     int worker) {
    if (!Plan) {
      data[0] = re[0][0];
      data[1] = im[0][0];
      return;
    }
    Plan->RowsToColumns(re.data() + first, im.data() + first, count, data, rowStride, Work(1), WorkSpace(worker));
  }
  // Column batches (Fourier::TPlan::ColumnBatches) of columns 0 … count − 1.
  std::vector<int> ColumnBatches(int count, int workers) const {
    return Plan ? Plan->ColumnBatches(count, workers) : std::vector<int>{0, count};
  }

 private:
  Work* WorkSpace(int worker) { return Scratch.get() + Plan->ScratchSize() * size_t(worker); }

  int N;
  int Width;
  Fourier::TArray<Work> Values;
  std::optional<Fourier::TPlan<Work>> Plan;
  Fourier::TWorkSpace<Work> Scratch;
};

// Complex values left unused at the end of each row of the inverse
// transform's work square, so that its rows do not lie a power of two
// apart: the column passes would otherwise find every row in the same few
// cache sets.
constexpr int RowPadding = 8;

// Lines per item of a pass: one batch of the engine.
constexpr int Batch = 16;

int Items(int count) { return (count + Batch - 1) / Batch; }

// Elements of a transform worth a second worker.
constexpr int64_t MinWorkerElements = 64 * 1024;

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

// The sample conversions below go a vector of 64 bytes of Work at a time
// (the compiler's generic vectors), the few values of a side below that one
// by one with the same operations, in one copy per processor path
// (TESK_PATH_KERNEL, so TESK_SIMD chooses them as it chooses the engine's
// kernels): the baseline's narrow vectors take several times as long for the
// shuffles and narrowing conversions.

template <typename Work>
constexpr int SampleLanes = 64 / static_cast<int>(sizeof(Work));

// x (a Work value or a vector of them) rounded to the nearest integer, ties
// to even, and clamped to the range of Sample; NaN gives 0. Within
// [−1, max + 1] adding and taking away 1.5 · 2^(digits − 1) rounds as
// nearbyint does in the default rounding mode, but inline and branch-free;
// the comparisons are written so that NaN fails them all and ends at 0.
template <typename Sample, typename Work, typename TValue>
TESK_INLINE TValue RoundedSample(TValue x) {
  constexpr Work top = std::numeric_limits<Sample>::max();
  constexpr Work shift = Work(1.5) * Work(uint64_t{1} << (std::numeric_limits<Work>::digits - 1));
  const TValue zero{};
  x = x > zero - 1 ? x : zero - 1;
  x = x < zero + (top + 1) ? x : zero + (top + 1);
  x = (x + shift) - shift;
  x = x > zero ? x : zero;
  return x < zero + top ? x : zero + top;
}

// Every second value from `from` on (the real or the imaginary parts of a
// line) as n samples: floats as they are, integers rounded (RoundedSample).
template <typename Sample, typename Work>
TESK_INLINE void StoreSamplesOf(const Work* __restrict from, Sample* __restrict to, int n) {
  if constexpr (std::is_same_v<Sample, float>) {
    for (int i = 0; i < n; ++i) to[i] = static_cast<float>(from[2 * i]);
  } else {
    constexpr int lanes = SampleLanes<Work>;
    using TWork = TVectorOf<Work, lanes>;
    int i = 0;
    for (; i + lanes <= n; i += lanes) {
      TWork low, high;
      std::memcpy(&low, from + 2 * i, sizeof low);
      std::memcpy(&high, from + 2 * i + lanes, sizeof high);
      const TWork x = RoundedSample<Sample, Work>(EveryOther<false>(low, high, std::make_integer_sequence<int, lanes>()));
      const auto whole = __builtin_convertvector(x, TVectorOf<int32_t, lanes>);
      const auto samples = __builtin_convertvector(whole, TVectorOf<Sample, lanes>);
      std::memcpy(to + i, &samples, sizeof samples);
    }
    for (; i < n; ++i) to[i] = static_cast<Sample>(static_cast<int32_t>(RoundedSample<Sample, Work>(from[2 * i])));
  }
}

// Integer samples go to work values through 16- and 32-bit integers: asked
// for floats directly, the compiler converts bytes one at a time, and asked
// for 32-bit integers, it builds them through the stack.
template <typename Sample, typename TWork, int Lanes>
TESK_INLINE TWork Widened(TVectorOf<Sample, Lanes> samples) {
  if constexpr (std::is_integral_v<Sample>) {
    const auto halfWide = __builtin_convertvector(samples, TVectorOf<uint16_t, Lanes>);
    return __builtin_convertvector(__builtin_convertvector(halfWide, TVectorOf<int32_t, Lanes>), TWork);
  } else {
    return __builtin_convertvector(samples, TWork);
  }
}

// Rows x and y of samples (y null: zeros) as the real and imaginary parts of
// one line.
template <typename Sample, typename Work>
TESK_INLINE void LoadSamplePairOf(const Sample* __restrict x, const Sample* __restrict y, Work* __restrict line,
                                  int n) {
  constexpr int lanes = SampleLanes<Work>;
  using TWork = TVectorOf<Work, lanes>;
  using TSamples = TVectorOf<Sample, lanes>;
  const auto order = std::make_integer_sequence<int, lanes>();
  int i = 0;
  for (; i + lanes <= n; i += lanes) {
    TSamples xs, ys{};
    std::memcpy(&xs, x + i, sizeof xs);
    if (y) std::memcpy(&ys, y + i, sizeof ys);
    const TWork re = Widened<Sample, TWork, lanes>(xs);
    const TWork im = Widened<Sample, TWork, lanes>(ys);
    const TWork low = Interleaved<false>(re, im, order);
    const TWork high = Interleaved<true>(re, im, order);
    std::memcpy(line + 2 * i, &low, sizeof low);
    std::memcpy(line + 2 * i + lanes, &high, sizeof high);
  }
  for (; i < n; ++i) {
    line[2 * i] = static_cast<Work>(x[i]);
    line[2 * i + 1] = y ? static_cast<Work>(y[i]) : Work(0);
  }
}

// to[k] = from[count − 1 − k] for k < count, negated when `negate`.
TESK_INLINE void MirrorRowOf(const float* __restrict from, float* __restrict to, int count, bool negate) {
  constexpr int lanes = 16;
  using TFloats = TVectorOf<float, lanes>;
  int k = 0;
  for (; k + lanes <= count; k += lanes) {
    TFloats v;
    std::memcpy(&v, from + count - k - lanes, sizeof v);
    v = __builtin_shufflevector(v, v, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    if (negate) v = -v;
    std::memcpy(to + k, &v, sizeof v);
  }
  for (; k < count; ++k) to[k] = negate ? -from[count - 1 - k] : from[count - 1 - k];
}

using Fourier::KernelPath;
using Fourier::TPath;

TESK_PATH_KERNEL(StoreSamples, (const float* from, uint8_t* to, int n), (from, to, n), StoreSamplesOf(from, to, n))
TESK_PATH_KERNEL(StoreSamples, (const double* from, uint16_t* to, int n), (from, to, n), StoreSamplesOf(from, to, n))
TESK_PATH_KERNEL(StoreSamples, (const float* from, float* to, int n), (from, to, n), StoreSamplesOf(from, to, n))
TESK_PATH_KERNEL(LoadSamplePair, (const uint8_t* x, const uint8_t* y, float* line, int n), (x, y, line, n),
                 LoadSamplePairOf(x, y, line, n))
TESK_PATH_KERNEL(LoadSamplePair, (const uint16_t* x, const uint16_t* y, double* line, int n), (x, y, line, n),
                 LoadSamplePairOf(x, y, line, n))
TESK_PATH_KERNEL(LoadSamplePair, (const float* x, const float* y, float* line, int n), (x, y, line, n),
                 LoadSamplePairOf(x, y, line, n))
TESK_PATH_KERNEL(MirrorRow, (const float* from, float* to, int count, bool negate), (from, to, count, negate),
                 MirrorRowOf(from, to, count, negate))

// Plane rows N − j for the rows j from first to end − 1 (none for j = 0 and
// j = N/2): element i of a mirror row is the conjugate of element N − i of
// its row, element 0 that of element 0.
void MirrorSpectrumRows(int n, int first, int end, const std::vector<float*>& re, const std::vector<float*>& im) {
  for (int j = std::max(first, 1); j < end; ++j) {
    if (2 * j == n) continue;
    const float* fromRe = re[size_t(j)];
    const float* fromIm = im[size_t(j)];
    float* toRe = re[size_t(n - j)];
    float* toIm = im[size_t(n - j)];
    toRe[0] = fromRe[0];
    toIm[0] = -fromIm[0];
    MirrorRow(fromRe + 1, toRe + 1, n - 1, false);
    MirrorRow(fromIm + 1, toIm + 1, n - 1, true);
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
  const int workers = Fourier::WorkersFor(int64_t{n} * n, MinWorkerElements);
  const int columns = n / 2 + 1;
  TWorkSquare<Work> work(n, n, columns, +1, workers);
  // Sixteen lines of the side per worker for the row transforms.
  const std::unique_ptr<Work[]> lines(new Work[size_t(workers) * Batch * 2 * size_t(n)]);

  // Rows k and k + 1 as one complex line, then their two spectra apart into
  // the work array, which keeps the horizontal frequencies 0 … N/2 (the
  // others are their mirrored conjugates); its columns into the plane rows
  // of those numbers, and rows N − j as their mirrored conjugates.
  const int pairs = (n + 1) / 2;
  const std::vector<int> batches = work.ColumnBatches(columns, workers);
  const int counts[] = {Items(pairs), static_cast<int>(batches.size()) - 1};
  const int64_t elements[] = {int64_t{n} * n, int64_t{n} * columns};
  return RunPhases(counts, elements, workers, query, context, [&](int phase, int item, int worker) {
    if (phase == 0) {
      const int begin = item * Batch;
      const int end = std::min(pairs, begin + Batch);
      Work* batch = lines.get() + size_t(worker) * Batch * 2 * size_t(n);
      for (int p = begin; p < end; ++p)
        LoadSamplePair(in[size_t(2 * p)], 2 * p + 1 < n ? in[size_t(2 * p + 1)] : nullptr,
                       batch + 2 * std::ptrdiff_t{n} * (p - begin), n);
      work.Transform(batch, end - begin, 2 * std::ptrdiff_t{n}, worker);
      for (int p = begin; p < end; ++p) {
        const Work* line = batch + 2 * std::ptrdiff_t{n} * (p - begin);
        if (2 * p + 1 < n)
          Fourier::SeparateRealPair(line, work.Row(2 * p), work.Row(2 * p + 1), n);
        else
          std::copy(line, line + 2, work.Row(2 * p));  // a side of 1
      }
    } else {
      const int first = batches[size_t(item)];
      const int end = batches[size_t(item) + 1];
      work.ColumnsToRows(first, end - first, Work(1) / (Work(n) * Work(n)), re, im, worker);
      MirrorSpectrumRows(n, first, end, re, im);
    }
  });
}

// The inverse transforms its plane rows into the columns of a work square;
// or, when it may use the planes as its work space and works in float, one
// batch at a time into a block of `Batch` columns whose results go back into
// the plane rows, which hold them as they are, so that it needs no array of
// its own (double work would be rounded to float there). Then rows j and
// j + 1 of the output (columns j and j + 1 of those results) make one
// complex line that gives both.
template <typename Work>
constexpr bool PlanesHoldRowTransforms = std::is_same_v<Work, float>;

template <typename Work>
void RowTransformsToPlanes(TWorkSquare<Work>& work, int first, int count, Work* block,
                           const std::vector<float*>& re, const std::vector<float*>& im, int worker) {
  const int n = static_cast<int>(re.size());
  work.RowsToColumns(first, count, re, im, block, 2 * Batch, worker);
  for (int j = 0; j < count; ++j) {
    float* rowRe = re[size_t(first + j)];
    float* rowIm = im[size_t(first + j)];
    for (int i = 0; i < n; ++i) {
      rowRe[i] = block[2 * std::ptrdiff_t{Batch} * i + 2 * j];
      rowIm[i] = block[2 * std::ptrdiff_t{Batch} * i + 2 * j + 1];
    }
  }
}

// Output rows 2p and 2p + 1 for p from `begin` to `end` − 1, one line per
// pair at lines + 2n · (p − begin), from the row transforms in the planes
// (column y of the planes is output row y): the first row's values go to
// the line and the second's to the line as far after it in `seconds`, then
// JoinRealPair. The planes are read along their rows.
template <typename Work>
void GatherPairs(int begin, int end, const std::vector<const float*>& re, const std::vector<const float*>& im,
                 Work* lines, Work* seconds) {
  const int n = static_cast<int>(re.size());
  const int last = std::min(end, n / 2);  // pairs with a second row
  for (int j = 0; j < n; ++j) {
    const float* rowRe = re[size_t(j)];
    const float* rowIm = im[size_t(j)];
    for (int p = begin; p < end; ++p) {
      const std::ptrdiff_t at = 2 * std::ptrdiff_t{n} * (p - begin) + 2 * j;
      lines[at] = rowRe[2 * p];
      lines[at + 1] = rowIm[2 * p];
      if (p < last) {
        seconds[at] = rowRe[2 * p + 1];
        seconds[at + 1] = rowIm[2 * p + 1];
      }
    }
  }
  for (int p = begin; p < last; ++p) {
    const std::ptrdiff_t at = 2 * std::ptrdiff_t{n} * (p - begin);
    Fourier::JoinRealPair(lines + at, seconds + at, n);
  }
}

// The inverse transform; with `workReal` and `workImaginary` (the planes
// themselves) the planes may serve as its work space, and their values are
// undefined afterwards.
template <typename Sample, typename Work>
bool Inverse(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap* workReal, TBigBitmap* workImaginary,
             TBigBitmap& output, TProgressQuery query, void* context, TPixelFormat format, const std::string& prefix) {
  CheckTransform(output, real, imaginary, format, prefix, "Incorrect output data format");
  const int n = output.GetWidth();
  const bool inPlanes = PlanesHoldRowTransforms<Work> && workReal != nullptr && workImaginary != nullptr;
  // The writable rows first: a plane that shares its store gets its own here.
  const auto writableRe = inPlanes ? SampleRows<float>(*workReal) : std::vector<float*>{};
  const auto writableIm = inPlanes ? SampleRows<float>(*workImaginary) : std::vector<float*>{};
  const auto re = SampleRows<float>(real);
  const auto im = SampleRows<float>(imaginary);
  const auto out = SampleRows<Sample>(output);
  const int workers = Fourier::WorkersFor(int64_t{n} * n, MinWorkerElements);
  TWorkSquare<Work> work(n, inPlanes ? 0 : n, n + RowPadding, -1, workers);
  // Per worker (float work): a block of n rows of Batch columns, or the
  // Batch lines of the first and of the second rows of the pairs.
  const size_t perWorker = inPlanes ? 4 * size_t(n) * Batch : 0;
  const std::unique_ptr<Work[]> blocks(new Work[perWorker * size_t(workers)]);

  const int pairs = (n + 1) / 2;
  const std::vector<int> batches = work.ColumnBatches(n, workers);
  const int counts[] = {inPlanes ? Items(n) : static_cast<int>(batches.size()) - 1, Items(pairs)};
  const int64_t elements[] = {int64_t{n} * n, int64_t{n} * n};
  return RunPhases(counts, elements, workers, query, context, [&](int phase, int item, int worker) {
    Work* block = blocks.get() + perWorker * size_t(worker);
    if (phase == 0) {
      if (inPlanes) {
        const int first = item * Batch;
        RowTransformsToPlanes(work, first, std::min(Batch, n - first), block, writableRe, writableIm, worker);
      } else {
        const int first = batches[size_t(item)];
        work.RowsToColumns(first, batches[size_t(item) + 1] - first, re, im, work.Row(0) + 2 * first,
                           2 * std::ptrdiff_t{n + RowPadding}, worker);
      }
      return;
    }
    const int begin = item * Batch;
    const int end = std::min(pairs, begin + Batch);
    Work* lines = block;
    std::ptrdiff_t stride = 2 * std::ptrdiff_t{n};
    if (inPlanes) {
      GatherPairs(begin, end, re, im, lines, block + 2 * std::ptrdiff_t{n} * Batch);
    } else {
      for (int p = begin; p < end; ++p)
        if (2 * p + 1 < n) Fourier::JoinRealPair(work.Row(2 * p), work.Row(2 * p + 1), n);
      lines = work.Row(2 * begin);
      stride = 4 * std::ptrdiff_t{n + RowPadding};
    }
    work.Transform(lines, end - begin, stride, worker);
    for (int p = begin; p < end; ++p) {
      const Work* line = lines + stride * (p - begin);
      StoreSamples(line, out[size_t(2 * p)], n);
      if (2 * p + 1 < n) StoreSamples(line + 1, out[size_t(2 * p + 1)], n);
    }
  });
}

constexpr const char* Inverse8bitPrefix = "InverseFourier8bit: ";
constexpr const char* Inverse16bitPrefix = "InverseFourier16bit: ";
constexpr const char* Inverse32bitPrefix = "InverseFourier32bit: ";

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
  return Inverse<uint8_t, float>(real, imaginary, nullptr, nullptr, output, query, context, pf8bit,
                                 Inverse8bitPrefix);
}

bool InverseFourier16bit(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output,
                         TProgressQuery query, void* context) {
  return Inverse<uint16_t, double>(real, imaginary, nullptr, nullptr, output, query, context, pf16bit,
                                   Inverse16bitPrefix);
}

bool InverseFourier32bit(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output,
                         TProgressQuery query, void* context) {
  return Inverse<float, float>(real, imaginary, nullptr, nullptr, output, query, context, pf32bit,
                               Inverse32bitPrefix);
}

bool InverseFourierInPlace(TBigBitmap& real, TBigBitmap& imaginary, TBigBitmap& output, TProgressQuery query,
                           void* context) {
  switch (output.GetPixelFormat()) {
    case pf8bit:
      return Inverse<uint8_t, float>(real, imaginary, &real, &imaginary, output, query, context, pf8bit,
                                     Inverse8bitPrefix);
    case pf16bit:
      return Inverse<uint16_t, double>(real, imaginary, &real, &imaginary, output, query, context, pf16bit,
                                       Inverse16bitPrefix);
    case pf32bit:
      return Inverse<float, float>(real, imaginary, &real, &imaginary, output, query, context, pf32bit,
                                   Inverse32bitPrefix);
    default: throw Exception(SUnknownInverseFormat);
  }
}
