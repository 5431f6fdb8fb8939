#pragma once

// The suggested alpha of a channel's restoration filter, chosen from the
// channel's own data by generalised cross-validation (GCV; for the Wiener
// filter see SuggestedAlpha): with A(α) = H·F
// the response of the filter to the blur at every frequency and G the
// channel's spectrum, the α that minimises
//   V(α) = Σ |(1 − A)·G|² / (Σ (1 − A))²
// over all frequencies of the transform array. Everything is diagonal in the
// frequency domain, so one forward transform serves the whole search.

#include "Ir_restore_Run.h"

// The GCV value of one α for the filter of `p` (Wiener, Tikhonov or
// inverse), the blur transfer function `blur` and the channel spectrum
// `spectrum`, both ny × nx in the same layout.
double GcvValue(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, double alpha, int nx,
                int ny);

// The α in 1e-10 … 1e10 that minimises GcvValue: a search over half decades,
// then a golden-section refinement between the neighbours of the best; raised
// (by bisection) where that α claims cleaner data than rounding leaves
// (RoundingNoise).
double GcvAlpha(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, int nx, int ny);

// No channel of integer samples is cleaner than its rounding, whose variance
// is 1/12 of a level squared. On nearly noise-free data (a blur rounded to
// 8 bits, or a blur the model does not match exactly) GCV takes the rounding
// and the model's error for detail and chooses α so small that the result
// rings all over; an α whose fit leaves less residual variance per degree of
// freedom than the rounding's is raised until it leaves that much.
inline constexpr double RoundingNoise = 1.0 / 12.0;

// The median power of the spectrum where both frequencies lie in the outer
// half of their range, where a blurred channel holds mostly noise: an
// estimate of the noise's power per element.
double NoisePower(const TComplex2D& spectrum, int nx, int ny);

// The Wiener filter's α is divided by the channel's own noisy power
// spectrum, so the filter depends on the data and GCV, which assumes a
// linear filter, chooses it too small (by up to 5 dB on motion blur with
// noise of 5 grey levels). Its α is taken instead from the GCV α of the
// constant Tikhonov filter (β = 0) and the noise power: the two
// denominators |H|² + α/P and |H|² + α_T agree where noise dominates for
// α = α_T·P. The factor WienerPerTikhonov (the best Wiener α measured on the
// test photographs over that product, 4 … 9) accounts for the median.
inline constexpr double WienerPerTikhonov = 5.5;
double SuggestedAlpha(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, int nx, int ny);

// Sets p.FilterA to the suggested choice (SuggestedAlpha) for channel `channel` (0 gray, 1 … 3) of
// `source` with the blur and filter of `p`; a filter without alpha is left
// alone. False, with the run's boxes, when an array cannot be had, the
// image's size is refused or the blur transfer function fails.
bool SuggestAlpha(const TBigBitmap& source, int channel, TChannelParams& p, const TShowMessage& show);

// Sets FilterA of every channel the image uses whose filter takes an alpha
// (Wiener, Tikhonov, inverse) to its GCV choice for the channel's blur and
// filter. False, with the run's boxes, when an array cannot be had, the
// image's size is refused or a blur transfer function fails.
bool SuggestAlphas(const TBigBitmap& source, TChannelSet& params, const TShowMessage& show);
