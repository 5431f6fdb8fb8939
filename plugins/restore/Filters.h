#pragma once

// Filters: the regularised deconvolution filters F = K · conj(H) / D of the
// restoration, with the gain K chosen so that F(0,0) = 1 (the restored channel
// keeps the mean of the blurred one). An element whose denominator is 0 or
// cannot be evaluated is 0. A gain that cannot be evaluated (H(0,0) = 0, or a
// blurred channel without power at the origin for the Wiener filter) gives a
// zero filter rather than values that are not numbers.

#include "Ir_stuff.h"

// D = |H|² + α / S, S the power spectrum of the blurred channel. False when N
// is outside 16 … 4096 (output untouched).
bool WienerFilter(TComplex2D& f, const TComplex2D& h, const TComplex2D& s, float alpha, int n);
// G := G · F with F the Wiener filter of H for the power spectrum of G
// itself: the values of PowerSpectrum, WienerFilter and ComplexMultiply one
// after the other, in one pass over G and without the arrays S and F. False
// when N is outside 16 … 4096 (G untouched).
bool ApplyWienerFilter(TComplex2D& g, const TComplex2D& h, float alpha, int n);
bool ApplyWienerFilter(TComplex2D& g, const TQuadrantTransfer& h, float alpha, int n);
// The filters applied to an ny × nx spectrum G in place (G := G · F), for
// the rectangular arrays: the same element values as the square routines
// with N = nx = ny, the Tikhonov frequency term from TFrequencyScale. False
// when a side is below 16.
bool ApplyFilter(TComplex2D& g, const TComplex2D& h, uint8_t type, float alpha, float beta, int nx, int ny);
// The same with H given by its quadrant (the Gaussian's), which is then
// expanded one row at a time instead of read from an array.
bool ApplyFilter(TComplex2D& g, const TQuadrantTransfer& h, uint8_t type, float alpha, float beta, int nx, int ny);
// D = |H|² + α + α·β·(u² + v²)². False when N is outside 16 … 4096.
bool TikhonovFilter(TComplex2D& f, const TComplex2D& h, double alpha, double beta, int n);
// D = |H|² + α, rounded to a float. False when N < 16.
bool InverseFilter(TComplex2D& f, const TComplex2D& h, float alpha, int n);
