#pragma once

// Fft: the two-dimensional transform of the restoration, on the engine of
// imaging/Fourier. Conventions every spectrum of the restoration shares:
// - direction +1 (forward) uses exp(+2πi·…), −1 (inverse) exp(−2πi·…);
// - a 2-D transform scales by 1/N (not 1/N²), so forward then inverse gives
//   the input back;
// - the result is stored transposed: element (v, u) holds frequency u along
//   the rows and v along the columns.

#include "Ir_stuff.h"

#include <complex>
#include <cstdint>
#include <vector>

inline const char* const SFftError = "Error: Can not allocate enough memory for the FFT";

// Sizes the transform accepts.
constexpr int MinFftSize = 16;
constexpr int MaxFftSize = 4096;

// Entry i := i with its log2(N) bits reversed. False (table untouched) unless
// N is a power of two in 16 … 4096.
bool BitReverseTable(std::vector<int32_t>& table, int n);

// N entries (N − 1 used): for the spans m = 1, 2, …, N/2 one after another,
// exp(direction · 2πi · k / (2m)) for k < m, by the trigonometric recurrence.
// False unless 16 ≤ N ≤ 4096 and direction is ±1.
bool TwiddleTable(std::vector<std::complex<double>>& table, int n, int direction);

// One row of N complex floats in place: bit-reversal permutation, then the
// butterflies in double with the results stored as floats. No scaling.
void Fft1D(float* row, const int32_t* bitReverse, const std::complex<double>* twiddles, int n);

// The 2-D transform of the first N rows and columns of `array`, in place.
// On a refused size or direction, or when memory runs out, shows SFftError
// (no caption) and returns false with the array unchanged.
bool Fft2D(TComplex2D& array, int n, int direction, const TShowMessage& show);

// True for the arrays Fft2D transforms: square, a power of two in 16 … 4096.
bool SquareFftSize(int nx, int ny);

// The 2-D transform of the first ny rows of nx elements. A square array of
// a size Fft2D takes goes through Fft2D (scaled by 1/N, stored transposed).
// Any other array of sides 2^a·3^b·5^c of at least 16 is transformed in its
// natural layout (element (r, c) holds frequency r vertically and c
// horizontally), scaled by 1/√(nx·ny) so that forward then inverse gives the
// input back and a power spectrum keeps the scale of the square arrays.
// Refusals as Fft2D's.
bool Fft2D(TComplex2D& array, int nx, int ny, int direction, const TShowMessage& show);
