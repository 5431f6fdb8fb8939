#pragma once

// Kernels on the compiler's generic vectors (GCC and Clang), built once per
// processor path with TESK_PATH_KERNEL (Fourier_Paths.h).
//
// The copies give the same results as long as a kernel does not leave the
// compiler free to contract products and sums into fused multiply-adds
// (-ffp-contract=off where it has them).
// TESK_INLINE: the helpers of such kernels are always inlined and local to
// their file, so each copy is compiled for its path and the calling
// convention of wide vectors (which GCC warns may differ between targets)
// never comes into play.

#include <utility>

#define TESK_INLINE inline __attribute__((always_inline))
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// A generic vector of `Count` values of `Type`.
template <typename Type, int Count>
using TVectorOf [[gnu::vector_size(Count * sizeof(Type))]] = Type;

// Values 0, 2, 4, … (Odd: 1, 3, 5, …) of the 2 · Count values in low, then
// high: the real (imaginary) parts of Count complex values stored in pairs.
template <bool Odd, typename TVector, int... L>
TESK_INLINE TVector EveryOther(TVector low, TVector high, std::integer_sequence<int, L...>) {
  return __builtin_shufflevector(low, high, (2 * L + (Odd ? 1 : 0))...);
}

// The low (High: high) half of a[0], b[0], a[1], b[1], …: real parts in a
// and imaginary parts in b back into pairs.
template <bool High, typename TVector, int... L>
TESK_INLINE TVector Interleaved(TVector a, TVector b, std::integer_sequence<int, L...>) {
  return __builtin_shufflevector(
      a, b, ((L % 2 == 1 ? int(sizeof...(L)) : 0) + L / 2 + (High ? int(sizeof...(L)) / 2 : 0))...);
}
