#pragma once

// What the files of the transform engine share: the layout of the lanes and
// the kernels, each built once per processor path (TESK_PATH_KERNEL) in
// Fourier_Kernels.cpp (butterflies), Fourier_Layout.cpp (gathers, scatters
// and transpositions) and Fourier_RealPair.cpp.

#include "Fourier_Paths.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Fourier {

// Lines are transformed sixteen at a time: element i of the sixteen lines
// lies side by side (re[16i + lane], im[16i + lane]), so every butterfly of
// every stage, whatever its span, is one operation on all lanes with one
// twiddle. The vector types are the compiler's generic ones (GCC and Clang),
// which become SSE2, AVX or NEON code as the target allows.
constexpr int Lanes = 16;

// The kernels go through the sixteen lanes in parts of one processor vector
// each: PartLanes values of T for a path whose vectors are VectorBytes wide
// (its PathVectorBytes). GCC turns operations and shuffles of vectors wider
// than the processor's into many narrow ones (a shuffle of sixteen floats on
// AVX2 into single moves), and parts keep a butterfly's values in the
// registers. Every operation is lane by lane, so the width changes no bit.
template <int VectorBytes, typename T>
constexpr int PartLanes = VectorBytes / int(sizeof(T)) < Lanes ? VectorBytes / int(sizeof(T)) : Lanes;

// The vector of Width values of T, one per width the paths use. (GCC drops
// the vector attribute of a vector type whose size depends on a template
// parameter, so each is named with constant arguments.)
template <typename T, int Width>
struct TPartVector;
template <>
struct TPartVector<float, 2> {
  using Type = TVectorOf<float, 2>;
};
template <>
struct TPartVector<float, 4> {
  using Type = TVectorOf<float, 4>;
};
template <>
struct TPartVector<float, 8> {
  using Type = TVectorOf<float, 8>;
};
template <>
struct TPartVector<float, 16> {
  using Type = TVectorOf<float, 16>;
};
template <>
struct TPartVector<double, 2> {
  using Type = TVectorOf<double, 2>;
};
template <>
struct TPartVector<double, 4> {
  using Type = TVectorOf<double, 4>;
};
template <>
struct TPartVector<double, 8> {
  using Type = TVectorOf<double, 8>;
};

// A vector read from p and stored to p (no alignment asked).
template <typename TVector, typename T>
TESK_INLINE TVector Load(const T* p) {
  TVector v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename TVector, typename T>
TESK_INLINE void Store(T* p, const TVector& v) {
  std::memcpy(p, &v, sizeof v);
}

// All radix-2 stages of a line of n (a power of two) over the lanes, the
// twiddles of every stage one after another (RecurrenceTwiddles' order).
void LaneKernel(float* re, float* im, int n, const float* wr, const float* wi);
void LaneKernel(double* re, double* im, int n, const double* wr, const double* wi);
// All stages of a line of n over the lanes, the stage radices (2, 3, 4, 5 or 8)
// first stage first, the twiddles in the order of the stages and the
// exponent's sign `sign`.
void MixedKernel(float* re, float* im, int n, const int* radices, int stages, const float* wr, const float* wi,
                 int sign);
void MixedKernel(double* re, double* im, int n, const int* radices, int stages, const double* wr,
                 const double* wi, int sign);

// Element i of `groups` groups of Lanes columns from row reverse[i] into the
// lanes; group g of the work space starts at scratch + g · groupSize, its
// imaginary parts n · Lanes further.
void Gather(const float* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n, int groups, float* scratch,
            std::ptrdiff_t groupSize);
void Gather(const double* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n, int groups,
            double* scratch, std::ptrdiff_t groupSize);
// The lanes back into the runs of rows 0 … n − 1, times scale.
void Scatter(float* base, std::ptrdiff_t rowStride, int n, int groups, const float* scratch,
             std::ptrdiff_t groupSize, float scale);
void Scatter(double* base, std::ptrdiff_t rowStride, int n, int groups, const double* scratch,
             std::ptrdiff_t groupSize, double scale);

// Lanes whole lines of (re, im) pairs into the lanes, element e of every
// line to place places[e]; and back, in order, times scale.
void GatherLines(float* const* lines, const int32_t* places, int n, float* re, float* im);
void GatherLines(double* const* lines, const int32_t* places, int n, double* re, double* im);
void ScatterLines(float* const* lines, int n, const float* re, const float* im, float scale);
void ScatterLines(double* const* lines, int n, const double* re, const double* im, double scale);
// The same for lines given as float rows of real and imaginary parts.
void GatherRows(const float* const* rowsRe, const float* const* rowsIm, const int32_t* places, int n, float* re,
                float* im);
void GatherRows(const float* const* rowsRe, const float* const* rowsIm, const int32_t* places, int n, double* re,
                double* im);
void ScatterRows(float* const* rowsRe, float* const* rowsIm, int n, const float* re, const float* im, float scale);
void ScatterRows(float* const* rowsRe, float* const* rowsIm, int n, const double* re, const double* im,
                 double scale);

// The lanes of one strip of Lanes rows of a square whose blocks have traded
// places with their mirrors (SwapBlockRow): column i of the square before
// the swap into lane i, element reverse[i] to place i.
void GatherStrip(const float* strip, std::ptrdiff_t rowStride, const int32_t* reverse, int n, float* re, float* im);
void GatherStrip(const double* strip, std::ptrdiff_t rowStride, const int32_t* reverse, int n, double* re,
                 double* im);
// Block (b, k) of Lanes × Lanes elements trades places with block (k, b)
// for every k > b.
void SwapBlockRow(float* data, int n, std::ptrdiff_t rowStride, int b);
void SwapBlockRow(double* data, int n, std::ptrdiff_t rowStride, int b);

}  // namespace Fourier
