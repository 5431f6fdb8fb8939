#pragma once

// The transform engine of the system: plans for lines of n = 2^a·3^b·5^c
// complex values, butterflies over a batch of lines or of neighbouring
// columns (read and written in either layout), the sign of the exponent as a
// parameter, no scaling unless asked, and the 2-D transforms of square and
// rectangular arrays built from them. The 2-D transforms of the restoration
// and the spectral plug-ins keep their own conventions (scaling, layout,
// texts) on top of it.
//
// A line is n complex values stored as (real, imaginary) pairs of T. The
// butterflies compute in T with twiddles rounded to T (float data in single
// precision throughout), each operation rounded alike on every processor
// path. Powers of two go
// through radix-2 stages (two at a time) with the recurrence twiddles, other
// sizes through radix-8, 5, 4, 3 and 2 stages with twiddles computed one by
// one.

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Fourier {

// True for 1, 2, 4, 8, …
constexpr bool IsPowerOfTwo(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

// True when n ≥ 1 is 2^a·3^b·5^c: a size the plans take (from 2 on).
bool IsGoodSize(int64_t n);
// The smallest good size ≥ n (n ≥ 1). Raises std::length_error when that
// would exceed 2^30.
int GoodSize(int64_t n);

// log2 of a power of two.
int Log2(int n);

// The processor path the kernels take in this process: "avx512", "avx2" or
// "baseline", the widest the processor has unless the environment variable
// TESK_SIMD asks for a narrower one (read on the first transform). Every
// path gives the same results.
std::string_view ActivePath();

// Entry i is i with its log2(n) low bits reversed; n a power of two.
std::vector<int32_t> BitReversal(int n);

// The twiddle factors of all stages one after another, in the order the
// butterflies use them: the stage with span m (1, 2, 4, …, n/2) holds
// exp(sign · 2πi · k / (2m)) for k = 0 … m − 1, made with the usual
// trigonometric recurrence from (1, 0) in double precision. n − 1 entries.
std::vector<std::complex<double>> RecurrenceTwiddles(int n, int sign);

// The radices of the stages of a line of n (a good size ≥ 2 that is not a
// power of two), the first stage first: eights, fives, threes, fours, a two.
// The power of two goes into as many eights as it has, with a four (2^2
// left) or two fours in place of an eight (2^1 left); a lone 2 is a two.
std::vector<int> MixedRadices(int n);

// Entry p is the index of the element that a decimation-in-time transform
// with these stage radices (the first stage first) takes at place p: for a
// power of two with radix-2 stages, the bit reversal.
std::vector<int32_t> DigitReversal(std::span<const int> radices);

// A plan for lines of n complex T: the input permutation and the twiddles of
// every stage, kept as separate real and imaginary tables so the butterflies
// vectorise.
template <typename T>
class TPlan {
 public:
  // Twiddles in the stage order of RecurrenceTwiddles (at least n − 1 of them),
  // already carrying the sign of the exponent. n is a power of two ≥ 2.
  TPlan(int n, std::span<const int32_t> bitReverse, std::span<const std::complex<double>> twiddles);
  // The plan for `sign` (+1 or −1) and a good size n ≥ 2 (IsGoodSize): for
  // a power of two the recurrence twiddles, otherwise the mixed-radix stages
  // of MixedRadices with twiddles computed each on its own. Raises
  // std::invalid_argument for other sizes.
  TPlan(int n, int sign);

  int Size() const { return N; }

  // Transforms `count` lines in place: line l starts at data + l · stride (in
  // units of T, so a packed batch has stride 2n). Every stored value is then
  // multiplied by `scale` in T (skipped when scale is 1).
  void Lines(T* data, int count, std::ptrdiff_t stride, T scale = T(1)) const;
  void Line(T* line) const { Lines(line, 1, 0); }
  // The same with the caller's work space of ScratchSize() T (best from
  // AllocateWorkSpace), so that nothing is allocated once the first line has
  // been touched.
  void Lines(T* data, int count, std::ptrdiff_t stride, T scale, T* scratch) const;
  size_t ScratchSize() const;
  // Transforms `count` neighbouring columns in place: element i of column j
  // is the pair at data + i · rowStride + 2j. Every stored value is then
  // multiplied by `scale` in T. `scratch` as for Lines.
  void Columns(T* data, int count, std::ptrdiff_t rowStride, T scale, T* scratch) const;
  // Columns with the results elsewhere: the `count` columns from `data` on
  // are transformed as by Columns, but `data` stays as it is and column j,
  // times `scale` and rounded to float, goes to the rows re[j] and im[j] of
  // its real and imaginary parts (element i at re[j][i], im[j][i]).
  void ColumnsToRows(const T* data, int count, std::ptrdiff_t rowStride, T scale, float* const* re,
                     float* const* im, T* scratch) const;
  // The other way round: line j (j < count) given as the float rows re[j] and
  // im[j] of its real and imaginary parts is transformed as by Lines, and
  // its results times `scale` become column j of `data`.
  void RowsToColumns(const float* const* re, const float* const* im, int count, T* data, std::ptrdiff_t rowStride,
                     T scale, T* scratch) const;
  // Batches of `count` neighbouring columns for `parts` workers taking them
  // one after another: batch i is columns starts[i] … starts[i + 1] − 1 (the
  // result holds count of batches + 1 entries). The batches narrow towards
  // the end, so that the workers finish at nearly the same time.
  std::vector<int> ColumnBatches(int count, int parts) const;
  // The 2-D transform of the n × n array at `data` in place: every row, then
  // every column (its results times `scale`), then the transposition (element
  // (r, c) trades places with (c, r)), so element (r, c) ends up holding
  // frequency r along the rows and c along the columns. The same values as
  // those three steps one line after another, whatever `parts` (the number
  // of workers). Raises std::bad_alloc, with the array untouched, when the
  // work space cannot be had. n a power of two.
  void Square(T* data, std::ptrdiff_t rowStride, T scale, int parts) const;

 private:
  void Butterflies(T* re, T* im) const;
  // Groups of sixteen columns a column pass does at once.
  int ColumnGroups() const;
  void SetTwiddles(std::span<const std::complex<double>> twiddles);

  int N;
  int Sign = 1;
  // Empty for the radix-2 stages of a power of two.
  std::vector<int> Radices;
  // Reverse[p] is the element that goes to place p, Places[e] the place of
  // element e (the same table for a bit reversal).
  std::vector<int32_t> Reverse;
  std::vector<int32_t> Places;
  // The twiddles rounded to T.
  std::vector<T> TwRe;
  std::vector<T> TwIm;
};

extern template class TPlan<float>;
extern template class TPlan<double>;

// The 2-D transform of the ny × nx complex array at `data` (row r starts at
// data + r · rowStride T, (re, im) pairs) in place: every row (length nx),
// then every column (length ny) with its results times `scale`. Afterwards
// element (r, c) holds frequency r along the columns and c along the rows.
// `sign` is the sign of the exponent as for TPlan; nx and ny are good sizes
// ≥ 2. The rows (sixteen at a time) and batches of neighbouring columns are
// shared among `parts` workers; the values are the same whatever `parts`.
// Raises std::bad_alloc, with the array untouched, when the work space
// cannot be had.
template <typename T>
void Transform2D(T* data, int nx, int ny, std::ptrdiff_t rowStride, int sign, T scale, int parts);

extern template void Transform2D<float>(float*, int, int, std::ptrdiff_t, int, float, int);
extern template void Transform2D<double>(double*, int, int, std::ptrdiff_t, int, double, int);

// Real-input packing: two real lines x and y share one complex transform.
// `z` holds the transform Z of x + i·y (n complex T); afterwards `x` and `y`
// hold values 0 … n/2 of the transforms X of x and Y of y (the others are
// their mirrored conjugates, X[n − l] = conj X[l]):
//   X[l] = (Z[l] + conj Z[n − l]) / 2,  Y[l] = (Z[l] − conj Z[n − l]) / 2i,
// with X[0], Y[0] the real and imaginary parts of Z[0], and X[n/2], Y[n/2]
// computed as the conjugates of the formula's values there.
template <typename T>
void SeparateRealPair(const T* z, T* x, T* y, int n);
// The inverse packing: `first` and `second` hold the spectra of two real
// lines; afterwards `first` holds first + i·second, whose transform has the
// first line in its real parts and the second in its imaginary parts.
template <typename T>
void JoinRealPair(T* first, const T* second, int n);

extern template void SeparateRealPair<float>(const float*, float*, float*, int);
extern template void SeparateRealPair<double>(const double*, double*, double*, int);
extern template void JoinRealPair<float>(float*, const float*, int);
extern template void JoinRealPair<double>(double*, const double*, int);

// Work space of the kernels (TPlan::ScratchSize() per worker): its groups
// of lanes start on cache-line boundaries, so that no vector the kernels
// load or store straddles two lines, which would cost the widest path a
// quarter of its speed. Contents undefined; raises std::bad_alloc.
struct TWorkSpaceRelease {
  void operator()(void* block) const;
};

template <typename T>
using TWorkSpace = std::unique_ptr<T[], TWorkSpaceRelease>;

void* AllocateLineAligned(size_t bytes);

template <typename T>
TWorkSpace<T> AllocateWorkSpace(size_t count) {
  return TWorkSpace<T>(static_cast<T*>(AllocateLineAligned(count * sizeof(T))));
}

// Gives back an array of AllocateArray. The last array given back, unless
// it is very large, is kept and handed out again to the next request that it
// can hold, which then needs no fresh pages from the system.
struct TArrayRelease {
  size_t Bytes = 0;
  void operator()(void* block) const;
};

template <typename T>
using TArray = std::unique_ptr<T[], TArrayRelease>;

// A block of at least `bytes` for AllocateArray; *held is its size.
void* AllocateBlock(size_t bytes, size_t* held);

// Memory for `count` values of T that the transforms pass over: 64-byte
// aligned, and a large one on huge pages where the system offers them (its
// passes then need far fewer page faults and address translations). Its
// contents are undefined: it may be an array given back before. Null when
// there is no memory.
template <typename T>
TArray<T> AllocateArray(size_t count) {
  size_t held = 0;
  T* block = static_cast<T*>(AllocateBlock(count * sizeof(T), &held));
  return TArray<T>(block, TArrayRelease{held});
}

}  // namespace Fourier
