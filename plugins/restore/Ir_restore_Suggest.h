#pragma once

// The suggested alpha of a channel's restoration filter, chosen from the
// channel's own data by generalised cross-validation (GCV): with A(α) = H·F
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
// then a golden-section refinement between the neighbours of the best.
double GcvAlpha(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, int nx, int ny);

// Sets p.FilterA to the GCV choice for channel `channel` (0 gray, 1 … 3) of
// `source` with the blur and filter of `p`; a filter without alpha is left
// alone. False, with the run's boxes, when an array cannot be had, the
// image's size is refused or the blur transfer function fails.
bool SuggestAlpha(const TBigBitmap& source, int channel, TChannelParams& p, const TShowMessage& show);

// Sets FilterA of every channel the image uses whose filter takes an alpha
// (Wiener, Tikhonov, inverse) to its GCV choice for the channel's blur and
// filter. False, with the run's boxes, when an array cannot be had, the
// image's size is refused or a blur transfer function fails.
bool SuggestAlphas(const TBigBitmap& source, TChannelSet& params, const TShowMessage& show);
