// Two real lines in one complex transform: the split of its spectrum into
// the two lines' spectra, and the join of two spectra for the way back.

#include "Fourier.h"
#include "Fourier_Lanes.h"

#include <cstring>
#include <utility>

namespace Fourier {

namespace {

// v with the two values of every pair trading places.
template <typename TVector, int... L>
TESK_INLINE TVector SwappedParts(TVector v, std::integer_sequence<int, L...>) {
  return __builtin_shufflevector(v, v, (L ^ 1)...);
}

// v with its pairs in reverse order, each pair as it was.
template <typename TVector, int... L>
TESK_INLINE TVector TurnedPairs(TVector v, std::integer_sequence<int, L...>) {
  return __builtin_shufflevector(v, v, (int(sizeof...(L)) - 2 - (L & ~1) + (L & 1))...);
}

// The even places of `even` with the odd places of `odd`.
template <typename TVector, int... L>
TESK_INLINE TVector EvenOddOf(TVector even, TVector odd, std::integer_sequence<int, L...>) {
  return __builtin_shufflevector(even, odd, (L % 2 == 0 ? L : int(sizeof...(L)) + L)...);
}


// Values l = 1 … n/2 of SeparateRealPair (n ≥ 2), half a processor vector of
// them at a time (Width / 2) while their mirrors n − l lie above n/2: the
// values l … l + Width / 2 − 1 with their mirrors turned round, sums and differences formed for all places
// and each place taking the one of the scalar formula, so every value comes
// from the same operations.
template <int VectorBytes, typename T>
TESK_INLINE void SeparatePairRuns(const T* __restrict z, T* __restrict x, T* __restrict y, int n) {
  constexpr int Width = PartLanes<VectorBytes, T>;
  using TVector = typename TPartVector<T, Width>::Type;
  constexpr int values = Width / 2;
  const auto order = std::make_integer_sequence<int, Width>();
  const T half = T(0.5);
  int l = 1;
  for (; 2 * (l + values) <= n; l += values) {
    TVector a, b;
    std::memcpy(&a, z + 2 * l, sizeof a);
    std::memcpy(&b, z + 2 * (n - l - values + 1), sizeof b);
    const TVector mirror = TurnedPairs(b, order);
    const TVector sum = a + mirror;
    const TVector xs = EvenOddOf(sum, a - mirror, order) * half;
    const TVector ys = SwappedParts(EvenOddOf(mirror - a, sum, order), order) * half;
    std::memcpy(x + 2 * l, &xs, sizeof xs);
    std::memcpy(y + 2 * l, &ys, sizeof ys);
  }
  for (; 2 * l <= n; ++l) {
    const int m = n - l;
    const T zr = z[2 * l], zi = z[2 * l + 1];
    const T mr = z[2 * m], mi = z[2 * m + 1];
    const T ar = (zr + mr) * half, ai = (zi - mi) * half;
    const T br = (zi + mi) * half, bi = (mr - zr) * half;
    // At l = n/2 the value is its own mirror: the conjugate's signs.
    x[2 * l] = ar;
    x[2 * l + 1] = l == m ? -ai : ai;
    y[2 * l] = br;
    y[2 * l + 1] = l == m ? -bi : bi;
  }
}

TESK_PATH_KERNEL(SeparatePair, (const float* z, float* x, float* y, int n),
                 (z, x, y, n),
                 SeparatePairRuns<PathVectorBytes>(z, x, y, n))
TESK_PATH_KERNEL(SeparatePair, (const double* z, double* x, double* y, int n),
                 (z, x, y, n),
                 SeparatePairRuns<PathVectorBytes>(z, x, y, n))

}  // namespace

template <typename T>
void SeparateRealPair(const T* z, T* x, T* y, int n) {
  x[0] = z[0];
  x[1] = T(0);
  y[0] = z[1];
  y[1] = T(0);
  SeparatePair(z, x, y, n);
}

namespace {

// first + i · second for n complex values, a processor vector of values
// (half as many complex ones) at a time: both the sums and the differences of first
// and second with its parts swapped are formed, and each place takes the one
// of the scalar formula, so every value comes from the same operation.
template <int VectorBytes, typename T>
TESK_INLINE void JoinPairRuns(T* __restrict first, const T* __restrict second, int n) {
  constexpr int Width = PartLanes<VectorBytes, T>;
  using TVector = typename TPartVector<T, Width>::Type;
  int l = 0;
  for (; l + Width / 2 <= n; l += Width / 2) {
    TVector a, b;
    std::memcpy(&a, first + 2 * l, sizeof a);
    std::memcpy(&b, second + 2 * l, sizeof b);
    const TVector crossed = SwappedParts(b, std::make_integer_sequence<int, Width>());
    const TVector joined = EvenOddOf(a - crossed, a + crossed, std::make_integer_sequence<int, Width>());
    std::memcpy(first + 2 * l, &joined, sizeof joined);
  }
  for (; l < n; ++l) {
    const T ar = first[2 * l], ai = first[2 * l + 1];
    first[2 * l] = ar - second[2 * l + 1];
    first[2 * l + 1] = ai + second[2 * l];
  }
}

TESK_PATH_KERNEL(JoinPair, (float* first, const float* second, int n),
                 (first, second, n),
                 JoinPairRuns<PathVectorBytes>(first, second, n))
TESK_PATH_KERNEL(JoinPair, (double* first, const double* second, int n),
                 (first, second, n),
                 JoinPairRuns<PathVectorBytes>(first, second, n))

}  // namespace

template <typename T>
void JoinRealPair(T* first, const T* second, int n) {
  JoinPair(first, second, n);
}

template void SeparateRealPair<float>(const float*, float*, float*, int);
template void SeparateRealPair<double>(const double*, double*, double*, int);
template void JoinRealPair<float>(float*, const float*, int);
template void JoinRealPair<double>(double*, const double*, int);

}  // namespace Fourier
