#pragma once

// The spectral toolkit of the spectrum median filter. Spectra live in pf32bit
// images used as N × N arrays of 32-bit floats ("planes"). The transform of a
// square power-of-two sample image:
// - the forward kernel is e^(+2πi·k·n/N) scaled by 1/N per axis (1/N² in all),
//   the inverse kernel e^(−2πi·k·n/N) unscaled;
// - the planes are stored transposed: row u holds horizontal frequency u,
//   column v vertical frequency v;
// - the zero frequency is at (0, 0).
// Errors raise Exception with the texts quoted below. A routine that takes a
// progress query asks it about every hundredth of its work; a true answer
// stops it at once (planes partly written) and it returns false.

#include "Biggraphics/Biggraphics.h"
#include "imaging/RGBChan.h"

#include <cstdint>

// Row `row` of a float plane.
inline float* PlaneRow(TBigBitmap& plane, int row) { return reinterpret_cast<float*>(plane.GetScanline(row)); }
inline const float* PlaneRow(const TBigBitmap& plane, int row) {
  return reinterpret_cast<const float*>(plane.GetScanline(row));
}

// Forward transforms of pf8bit, pf16bit and pf32bit sample images into the
// real and imaginary planes. Checks in order, each text after the variant's
// prefix ("DirectFourier8bit: " …): the input's format ("Incorrect input data
// format"), the imaginary plane pf32bit ("Incorrect Imaginary data format"),
// the real plane pf32bit ("Incorrect Real data format"), all three square of
// one side ("Incorrect data size"), the side a power of two ("Imagesize must
// be power of 2"). 8-bit and float samples are worked in single precision,
// 16-bit samples in double.
bool DirectFourier8bit(const TBigBitmap& input, TBigBitmap& real, TBigBitmap& imaginary, TProgressQuery query,
                       void* context);
bool DirectFourier16bit(const TBigBitmap& input, TBigBitmap& real, TBigBitmap& imaginary, TProgressQuery query,
                        void* context);
bool DirectFourier32bit(const TBigBitmap& input, TBigBitmap& real, TBigBitmap& imaginary, TProgressQuery query,
                        void* context);
// Inverse transforms into a sample image, with the same checks ("Incorrect
// output data format" for the output) and the prefixes "InverseFourier8bit: "
// …; samples are rounded (ties to even) and clamped to their range, floats
// stored as they are.
bool InverseFourier8bit(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output,
                        TProgressQuery query, void* context);
bool InverseFourier16bit(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output,
                         TProgressQuery query, void* context);
bool InverseFourier32bit(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output,
                         TProgressQuery query, void* context);

// The variant for the sample image's format; any other format raises
// "DirectFourier: Unknown pixel format" / "InverseFourier: Unknown pixel format".
bool DirectFourier(const TBigBitmap& input, TBigBitmap& real, TBigBitmap& imaginary, TProgressQuery query,
                   void* context);
bool InverseFourier(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output, TProgressQuery query,
                    void* context);
// InverseFourier with the planes as its work space: the same samples, and the
// planes' values undefined afterwards. For 8-bit and float samples it needs
// no memory beyond the planes, where the routines above hold a work square
// as large as the two planes.
bool InverseFourierInPlace(TBigBitmap& real, TBigBitmap& imaginary, TBigBitmap& output, TProgressQuery query,
                           void* context);

// The error of InverseFourier for an output of another format.
inline constexpr const char* SUnknownInverseFormat = "InverseFourier: Unknown pixel format";

// forward: (real, imaginary) → (magnitude, phase in [0, 2π)); otherwise
// (magnitude, phase) → (real, imaginary). Computed in double, stored as
// floats; the magnitude plane may be the real plane itself and the phase
// plane the imaginary one (each element is read before it is written). Raises
// "SpectrConvert:Incorrect pixel format" unless all four are pf32bit and
// "SpectrConvert:Incorrect dimensions" unless all are square of one side.
bool SpectrConvert(TBigBitmap& real, TBigBitmap& imaginary, TBigBitmap& magnitude, TProgressQuery query,
                   void* context, bool forward, TBigBitmap& phase);

// fragment[i][j] := source[rowOffset + i][columnOffset + j], 0 where that lies
// outside the source (the offsets may be negative). Raises
// "ExtractFrg:Incorrect pixelformat" unless both are pf32bit.
bool ExtractFrg(const TBigBitmap& source, TBigBitmap& fragment, int columnOffset, TProgressQuery query,
                void* context, int rowOffset);
// Writes the fragment into the destination with its top-left at (column,
// row), values unchanged; the part outside the destination is left out.
void PutFragment(TBigBitmap& destination, const TBigBitmap& fragment, int column, int row);
// Transposes a square plane in place. Raises "Transpon:Incorrect pixelformat"
// and "Transpon:Incorrect dimensions".
void Transpon(TBigBitmap& plane);
