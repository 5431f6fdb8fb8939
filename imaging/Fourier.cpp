#include "Fourier.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

namespace Fourier {

int Log2(int n) {
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  return bits;
}

std::vector<int32_t> BitReversal(int n) {
  assert(IsPowerOfTwo(n));
  const int bits = Log2(n);
  std::vector<int32_t> table(static_cast<size_t>(n), 0);
  for (int i = 1; i < n; ++i) {
    int reversed = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (1 << b)) reversed |= 1 << (bits - 1 - b);
    table[static_cast<size_t>(i)] = reversed;
  }
  return table;
}

std::vector<std::complex<double>> RecurrenceTwiddles(int n, int sign) {
  assert(IsPowerOfTwo(n) && (sign == 1 || sign == -1));
  std::vector<std::complex<double>> table;
  table.reserve(static_cast<size_t>(n));
  for (int64_t c = 2; c < 2 * int64_t{n}; c *= 2) {
    double theta = 6.283185307179586 / static_cast<double>(c);
    if (sign < 0) theta = -theta;
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    table.emplace_back(wr, wi);
    for (int64_t k = 1; k < c / 2; ++k) {
      const double next = wr + (wr * wpr - wi * wpi);
      wi = wi + (wi * wpr + wr * wpi);
      wr = next;
      table.emplace_back(wr, wi);
    }
  }
  return table;
}

template <typename T>
TPlan<T>::TPlan(int n, std::span<const int32_t> bitReverse, std::span<const std::complex<double>> twiddles)
    : N(n), Reverse(bitReverse.begin(), bitReverse.begin() + n) {
  assert(IsPowerOfTwo(n) && n >= 2);
  assert(static_cast<int64_t>(bitReverse.size()) >= n && static_cast<int64_t>(twiddles.size()) >= n - 1);
  TwRe.resize(static_cast<size_t>(n));
  TwIm.resize(static_cast<size_t>(n));
  for (int i = 0; i < n - 1; ++i) {
    TwRe[static_cast<size_t>(i)] = twiddles[static_cast<size_t>(i)].real();
    TwIm[static_cast<size_t>(i)] = twiddles[static_cast<size_t>(i)].imag();
  }
}

template <typename T>
TPlan<T>::TPlan(int n, int sign) : TPlan(n, BitReversal(n), RecurrenceTwiddles(n, sign)) {}

namespace {

// Lines are transformed four at a time: element i of the four lines lies side
// by side (re[4i + lane], im[4i + lane]), so every butterfly of every stage,
// whatever its span, is one operation on four lanes with one twiddle. The
// vector types are the compiler's generic ones (GCC and Clang), which become
// SSE2, AVX or NEON code as the target allows.
constexpr int Lanes = 8;

typedef float TFloat4 __attribute__((vector_size(Lanes * sizeof(float))));
typedef double TDouble4 __attribute__((vector_size(Lanes * sizeof(double))));

// The helpers below are always inlined and local to this file, so the
// calling convention of wide vectors (which GCC warns may differ between
// targets) never comes into play.
#define TESK_INLINE inline __attribute__((always_inline))
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

TESK_INLINE void Load(TDouble4& out, const float* p) {
  TFloat4 v;
  std::memcpy(&v, p, sizeof v);
  out = __builtin_convertvector(v, TDouble4);
}
TESK_INLINE void Load(TDouble4& out, const double* p) { std::memcpy(&out, p, sizeof out); }
TESK_INLINE void Store(float* p, const TDouble4& v) {
  const TFloat4 f = __builtin_convertvector(v, TFloat4);
  std::memcpy(p, &f, sizeof f);
}
TESK_INLINE void Store(double* p, const TDouble4& v) { std::memcpy(p, &v, sizeof v); }

TESK_INLINE TDouble4 Broadcast(double value) { return TDouble4{} + value; }

// x rounded to T and widened again: what storing a stage's result and loading
// it for the next stage gives.
TESK_INLINE TDouble4 Rounded(const TDouble4& x, float*) {
  return __builtin_convertvector(__builtin_convertvector(x, TFloat4), TDouble4);
}
TESK_INLINE TDouble4 Rounded(const TDouble4& x, double*) { return x; }

// All stages over the lanes: for span m = 1, 2, …, n/2 and every group of 2m
// elements, x[k] ± w_k · x[k + m], with the products and sums in double and
// every result rounded to T. Two stages at a time are done in registers (the
// second on the rounded results of the first), which gives the same values as
// one stage after the other with half the trips through memory.
template <typename T>
TESK_INLINE void LaneButterflies(T* __restrict re, T* __restrict im, int n, const double* __restrict wr,
                                 const double* __restrict wi) {
  int m = 1;
  if (Log2(n) % 2 == 1) {
    // An odd number of stages: the first one alone (its only twiddle is w_0).
    const TDouble4 cr = Broadcast(wr[0]);
    const TDouble4 ci = Broadcast(wi[0]);
    for (int p = 0; p < n; p += 2) {
      const std::ptrdiff_t a = std::ptrdiff_t{p} * Lanes;
      const std::ptrdiff_t b = a + Lanes;
      TDouble4 xr, xi, yr, yi;
      Load(xr, re + b);
      Load(xi, im + b);
      const TDouble4 tr = cr * xr - ci * xi;
      const TDouble4 ti = cr * xi + ci * xr;
      Load(yr, re + a);
      Load(yi, im + a);
      const TDouble4 lower = yr - tr;
      const TDouble4 lowerIm = yi - ti;
      const TDouble4 upper = yr + tr;
      const TDouble4 upperIm = yi + ti;
      Store(re + b, lower);
      Store(im + b, lowerIm);
      Store(re + a, upper);
      Store(im + a, upperIm);
    }
    wr += 1;
    wi += 1;
    m = 2;
  }
  T* const tag = nullptr;
  for (; m < n; m *= 4) {
    // Stage m uses wr[0 … m), stage 2m the next 2m entries.
    const double* __restrict vr = wr + m;
    const double* __restrict vi = wi + m;
    for (int p0 = 0; p0 < n; p0 += 4 * m) {
      for (int k = 0; k < m; ++k) {
        const std::ptrdiff_t a = std::ptrdiff_t{p0 + k} * Lanes;
        const std::ptrdiff_t b = a + std::ptrdiff_t{m} * Lanes;
        const std::ptrdiff_t c = b + std::ptrdiff_t{m} * Lanes;
        const std::ptrdiff_t d = c + std::ptrdiff_t{m} * Lanes;
        TDouble4 ar, ai, br, bi, cr, ci, dr, di;
        Load(ar, re + a);
        Load(ai, im + a);
        Load(br, re + b);
        Load(bi, im + b);
        Load(cr, re + c);
        Load(ci, im + c);
        Load(dr, re + d);
        Load(di, im + d);
        // Stage m: (a, b) and (c, d) with w_k.
        const TDouble4 w1r = Broadcast(wr[k]);
        const TDouble4 w1i = Broadcast(wi[k]);
        const TDouble4 t1r = w1r * br - w1i * bi;
        const TDouble4 t1i = w1r * bi + w1i * br;
        const TDouble4 t2r = w1r * dr - w1i * di;
        const TDouble4 t2i = w1r * di + w1i * dr;
        const TDouble4 a1r = Rounded(ar + t1r, tag);
        const TDouble4 a1i = Rounded(ai + t1i, tag);
        const TDouble4 b1r = Rounded(ar - t1r, tag);
        const TDouble4 b1i = Rounded(ai - t1i, tag);
        const TDouble4 c1r = Rounded(cr + t2r, tag);
        const TDouble4 c1i = Rounded(ci + t2i, tag);
        const TDouble4 d1r = Rounded(cr - t2r, tag);
        const TDouble4 d1i = Rounded(ci - t2i, tag);
        // Stage 2m: (a, c) with its twiddle k, (b, d) with its twiddle k + m.
        const TDouble4 w2r = Broadcast(vr[k]);
        const TDouble4 w2i = Broadcast(vi[k]);
        const TDouble4 w3r = Broadcast(vr[k + m]);
        const TDouble4 w3i = Broadcast(vi[k + m]);
        const TDouble4 t3r = w2r * c1r - w2i * c1i;
        const TDouble4 t3i = w2r * c1i + w2i * c1r;
        const TDouble4 t4r = w3r * d1r - w3i * d1i;
        const TDouble4 t4i = w3r * d1i + w3i * d1r;
        const TDouble4 a2r = a1r + t3r;
        const TDouble4 a2i = a1i + t3i;
        const TDouble4 c2r = a1r - t3r;
        const TDouble4 c2i = a1i - t3i;
        const TDouble4 b2r = b1r + t4r;
        const TDouble4 b2i = b1i + t4i;
        const TDouble4 d2r = b1r - t4r;
        const TDouble4 d2i = b1i - t4i;
        Store(re + a, a2r);
        Store(im + a, a2i);
        Store(re + b, b2r);
        Store(im + b, b2i);
        Store(re + c, c2r);
        Store(im + c, c2i);
        Store(re + d, d2r);
        Store(im + d, d2i);
      }
    }
    wr += 3 * m;
    wi += 3 * m;
  }
}

// Where the processor offers wider vectors than the baseline, a second copy
// of the kernel uses them, chosen once at load time. Without fused
// multiply-add both copies round alike, so the results are the same.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define TESK_WIDE_VECTORS __attribute__((target_clones("avx512f", "avx2", "default")))
#endif
#endif
#ifndef TESK_WIDE_VECTORS
#define TESK_WIDE_VECTORS
#endif

TESK_WIDE_VECTORS void Butterflies4(float* re, float* im, int n, const double* wr, const double* wi) {
  LaneButterflies(re, im, n, wr, wi);
}
TESK_WIDE_VECTORS void Butterflies4(double* re, double* im, int n, const double* wr, const double* wi) {
  LaneButterflies(re, im, n, wr, wi);
}

}  // namespace

template <typename T>
void TPlan<T>::Butterflies(T* re, T* im) const {
  Butterflies4(re, im, N, TwRe.data(), TwIm.data());
}

template <typename T>
size_t TPlan<T>::ScratchSize() const {
  return 2 * Lanes * static_cast<size_t>(N);
}

template <typename T>
void TPlan<T>::Lines(T* data, int count, std::ptrdiff_t stride, T scale) const {
  std::vector<T> scratch(ScratchSize());
  Lines(data, count, stride, scale, scratch.data());
}

template <typename T>
void TPlan<T>::Lines(T* data, int count, std::ptrdiff_t stride, T scale, T* scratch) const {
  // Four lines at a time are gathered in bit-reversed order into the lanes of
  // the work space, transformed there and put back; a last group of fewer
  // lines leaves its spare lanes at 0.
  T* __restrict re = scratch;
  T* __restrict im = re + Lanes * N;
  const int32_t* reverse = Reverse.data();
  for (int first = 0; first < count; first += Lanes) {
    const int used = std::min(Lanes, count - first);
    T* lines[Lanes];
    for (int lane = 0; lane < used; ++lane) lines[lane] = data + (first + lane) * stride;
    if (used == Lanes) {
      // Element by element across the lanes, so the work space fills in order.
      for (int i = 0; i < N; ++i) {
        const std::ptrdiff_t j = 2 * std::ptrdiff_t{reverse[i]};
        T* __restrict r = re + i * Lanes;
        T* __restrict m = im + i * Lanes;
        for (int lane = 0; lane < Lanes; ++lane) {
          r[lane] = lines[lane][j];
          m[lane] = lines[lane][j + 1];
        }
      }
    } else {
      std::fill(re, re + 2 * Lanes * N, T(0));
      for (int lane = 0; lane < used; ++lane)
        for (int i = 0; i < N; ++i) {
          const std::ptrdiff_t j = 2 * std::ptrdiff_t{reverse[i]};
          re[i * Lanes + lane] = lines[lane][j];
          im[i * Lanes + lane] = lines[lane][j + 1];
        }
    }
    Butterflies(re, im);
    // Back line by line, so each line is written in order.
    for (int lane = 0; lane < used; ++lane) {
      T* __restrict line = lines[lane];
      if (scale == T(1)) {
        for (int i = 0; i < N; ++i) {
          line[2 * i] = re[i * Lanes + lane];
          line[2 * i + 1] = im[i * Lanes + lane];
        }
      } else {
        for (int i = 0; i < N; ++i) {
          line[2 * i] = re[i * Lanes + lane] * scale;
          line[2 * i + 1] = im[i * Lanes + lane] * scale;
        }
      }
    }
  }
}

template class TPlan<float>;
template class TPlan<double>;

namespace {

// Square blocks of 8 × 8 complex values: one block row of floats is one
// 64-byte cache line, and the 8 rows of a block stay within the ways of one
// cache set even when the row stride is a large power of two.
constexpr int Block = 8;

template <typename T>
inline void SwapElements(T* a, T* b) {
  std::swap(a[0], b[0]);
  std::swap(a[1], b[1]);
}

template <typename T>
void TransposeBlockRow(T* data, int n, std::ptrdiff_t rowStride, int bi) {
  const int r0 = bi * Block;
  const int rows = std::min(Block, n - r0);
  // Diagonal block: swap across its own diagonal.
  for (int r = 0; r < rows; ++r)
    for (int c = r + 1; c < rows; ++c)
      SwapElements(data + (r0 + r) * rowStride + 2 * (r0 + c), data + (r0 + c) * rowStride + 2 * (r0 + r));
  // Blocks right of the diagonal trade with their mirror below it.
  for (int c0 = r0 + Block; c0 < n; c0 += Block) {
    const int cols = std::min(Block, n - c0);
    for (int r = 0; r < rows; ++r) {
      T* upper = data + (r0 + r) * rowStride + 2 * c0;
      for (int c = 0; c < cols; ++c) SwapElements(upper + 2 * c, data + (c0 + c) * rowStride + 2 * (r0 + r));
    }
  }
}

}  // namespace

template <typename T>
void TransposeSquare(T* data, int n, std::ptrdiff_t rowStride, int parts) {
  const int blockRows = (n + Block - 1) / Block;
  parts = std::clamp(parts, 1, std::max(1, blockRows));
  // Block row b holds blockRows − b blocks, so the rows are dealt out in turn
  // rather than in slices to keep the workers equally busy.
  ParallelSlices(parts, parts, [&](int begin, int end) {
    for (int part = begin; part < end; ++part)
      for (int bi = part; bi < blockRows; bi += parts) TransposeBlockRow(data, n, rowStride, bi);
  });
}

template void TransposeSquare<float>(float*, int, std::ptrdiff_t, int);
template void TransposeSquare<double>(double*, int, std::ptrdiff_t, int);

int WorkersFor(int64_t work, int64_t minimum) {
  const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  const int64_t useful = minimum > 0 ? work / minimum : cores;
  return static_cast<int>(std::clamp<int64_t>(useful, 1, cores));
}

void ParallelSlices(int count, int parts, const std::function<void(int, int)>& fn) {
  if (count <= 0) return;
  parts = std::clamp(parts, 1, count);
  auto sliceStart = [&](int part) { return static_cast<int>(int64_t{count} * part / parts); };
  // An exception of a worker is carried over and raised again on the calling
  // thread once every worker has finished.
  std::vector<std::exception_ptr> errors(static_cast<size_t>(parts));
  auto run = [&](int part, int begin, int end) {
    try {
      fn(begin, end);
    } catch (...) {
      errors[static_cast<size_t>(part)] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  int handed = 0;  // slices given to threads
  try {
    threads.reserve(static_cast<size_t>(parts - 1));
    for (int part = 0; part + 1 < parts; ++part) {
      threads.emplace_back(run, part, sliceStart(part), sliceStart(part + 1));
      handed = part + 1;
    }
  } catch (const std::exception&) {
    // No more threads to be had: the calling thread does the rest.
  }
  run(parts - 1, sliceStart(handed), count);
  for (auto& thread : threads) thread.join();
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
}

}  // namespace Fourier
