#pragma once

// Ir_stuff: the working pieces of the restoration. The square complex array
// TComplex2D and its service routines, the blur transfer functions, the power
// spectrum, the conversion between an image channel and a transform array,
// and the settings side: blur descriptions and the per-channel readers.

#include "Biggraphics/Biggraphics.h"
#include "Fourier.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Shows a message box: text and caption as the user reads them. The host puts
// them into a box; teskcli prints them; tests collect them.
using TShowMessage = std::function<void(const std::string& text, const std::string& caption)>;

// ---- Complex arrays -------------------------------------------------------

// `rows` rows of `floatsPerRow` floats: row r holds complex element (r, k) at
// floats 2k (real) and 2k + 1 (imaginary). The rows lie one after another in
// one block aligned to 64 bytes, so the transform can walk them as a batch.
class TComplex2D {
 public:
  // Raises std::bad_alloc when the memory cannot be had.
  TComplex2D(int floatsPerRow, int rows);

  float* Row(int r) { return Store.get() + static_cast<std::ptrdiff_t>(r) * PerRow; }
  const float* Row(int r) const { return Store.get() + static_cast<std::ptrdiff_t>(r) * PerRow; }
  float* Data() { return Store.get(); }
  const float* Data() const { return Store.get(); }
  int FloatsPerRow() const { return PerRow; }
  int Rows() const { return RowCount; }

 private:
  Fourier::TArray<float> Store;
  int PerRow;
  int RowCount;
};

using PComplex2D = std::unique_ptr<TComplex2D>;

// A new array with undefined contents, or null when memory runs out (nothing
// is shown). The restoration asks for 2·N floats and N rows.
PComplex2D AllocComplex2D(int floatsPerRow, int rows);
// Releases the array and leaves `array` null.
void FreeComplex2D(PComplex2D& array);

// Every element of the first N rows and columns := (re, im); the second form
// for the first ny rows of nx elements.
void FillComplex2D(TComplex2D& array, float re, float im, int nx, int ny);
inline void FillComplex2D(TComplex2D& array, float re, float im, int n) { FillComplex2D(array, re, im, n, n); }
// Every float of the first `rows` rows, real and imaginary parts, times factor.
void ScaleComplex2D(TComplex2D& array, float factor, int floatsPerRow, int rows);
// Every imaginary part of the ny × nx (N × N) elements := 0.
void ClearImaginary(TComplex2D& array, int nx, int ny);
inline void ClearImaginary(TComplex2D& array, int n) { ClearImaginary(array, n, n); }

// Calls fn(begin, end) over slices of the rows 0 … n − 1, on as many cores
// as the size of an n × n array makes worth it. For element-wise work whose
// result does not depend on the split.
void ForRowSlices(int n, const std::function<void(int begin, int end)>& fn);
// The same for `rows` rows of `columns` elements each.
void ForRowSlices(int rows, int columns, const std::function<void(int begin, int end)>& fn);

// Distance of index k from the origin on the periodic grid of size n:
// min(k, n − k).
inline int GridDistance(int k, int n) { return k <= n / 2 ? k : n - k; }

// The squared frequency of element (r, k) of an ny × nx array in the units of
// a square array's grid: u² + v² of the grid distances when nx = ny; otherwise
// each axis is rescaled to the side √(nx·ny), so that a frequency term keeps
// one meaning along both axes.
class TFrequencyScale {
 public:
  TFrequencyScale(int nx, int ny);
  double Q(int r, int k) const {
    const double u = GridDistance(r, Ny) * RowScale;
    const double v = GridDistance(k, Nx) * ColScale;
    return u * u + v * v;
  }

 private:
  int Nx;
  int Ny;
  double RowScale;
  double ColScale;
};

// ---- Blur transfer functions ----------------------------------------------
// Each fills an N × N array with the transfer function H of a blur model,
// H(0,0) = 1, in the layout of the spectra of Fft2D.

// exp((d(r)² + d(k)²) / −x²); false when N < 16. The second form for an
// ny × nx array: exp(d(r)² / −xRows² + d(k)² / −xCols²), the first form's
// values when the two widths are equal and nx = ny; false when a side < 16.
bool GaussianTransfer(TComplex2D& array, double x, int n);
bool GaussianTransfer(TComplex2D& array, double xRows, double xCols, int nx, int ny);

// A real transfer function of an ny × nx array that depends on the grid
// distances alone (the Gaussian's), kept as one quadrant: H(r, k) =
// At(d(r), d(k)), ny/2 + 1 rows of nx/2 + 1 values, an eighth of the floats
// of the whole array.
class TQuadrantTransfer {
 public:
  // Raises std::bad_alloc when the memory cannot be had.
  TQuadrantTransfer(int nx, int ny);
  int Nx() const { return Width; }
  int Ny() const { return Height; }
  float At(int u, int v) const { return Values[static_cast<size_t>(u) * Stride + static_cast<size_t>(v)]; }
  float* QuadrantRow(int u) { return Values.data() + static_cast<size_t>(u) * Stride; }
  // The nx values of row r of H (all real) to out[0], out[step], ….
  void Row(int r, float* out, int step) const;

 private:
  int Width;
  int Height;
  size_t Stride;
  std::vector<float> Values;
};

// The Gaussian as GaussianTransfer gives it for h's sides; false when a side
// is below 16.
bool GaussianTransfer(TQuadrantTransfer& h, double xRows, double xCols);
// A disc of radius R, a horizontal line of length w, a w × h box, each with a
// one-unit linear edge, transformed and normalised. False when the transform
// fails (it has then shown its message through `show`).
// The forms with nx and ny draw on an ny × nx array (rows vertical).
bool DefocusTransfer(TComplex2D& array, double radius, int nx, int ny, const TShowMessage& show);
bool MotionTransfer(TComplex2D& array, float width, int nx, int ny, const TShowMessage& show);
bool RectangularTransfer(TComplex2D& array, float width, float height, int nx, int ny, const TShowMessage& show);
inline bool DefocusTransfer(TComplex2D& array, double radius, int n, const TShowMessage& show) {
  return DefocusTransfer(array, radius, n, n, show);
}
inline bool MotionTransfer(TComplex2D& array, float width, int n, const TShowMessage& show) {
  return MotionTransfer(array, width, n, n, show);
}
inline bool RectangularTransfer(TComplex2D& array, float width, float height, int n, const TShowMessage& show) {
  return RectangularTransfer(array, width, height, n, n, show);
}

// The power of one element (re, im): re² + im² in double, as a float.
inline float PowerOf(const float* x) {
  const double re = x[0];
  const double im = x[1];
  return static_cast<float>(re * re + im * im);
}

// S.re := |G.re² + G.im²|, S.im := 0 for the N × N elements.
void PowerSpectrum(TComplex2D& s, const TComplex2D& g, int n);

// ---- Image channel to transform array and back ----------------------------

inline const char* const SDimensionErrorText = "The dimension of the image is not correct.\n\n";
inline const char* const SDimensionErrorCaption = "Error: Image to Complex 2D Array Coverting";

void ShowDimensionError(const TShowMessage& show);

// Channel `channel` (0 gray, 1 red, 2 green, 3 blue) of a pf8bit, pf16bit or
// pf24bit image, centred in the N × N array; the margin mirrors the image at
// each edge with a raised-cosine cross-fade, so the array wraps around without
// a jump. False, after the dimension error, when the image does not fit;
// false without a message for another pixel format.
// The form with nx and ny centres the channel in an ny × nx array: columns
// as the square form's with N = nx, rows with N = ny.
bool ImageToComplex(const TBigBitmap& image, TComplex2D& array, int channel, int nx, int ny,
                    const TShowMessage& show);
inline bool ImageToComplex(const TBigBitmap& image, TComplex2D& array, int channel, int n,
                           const TShowMessage& show) {
  return ImageToComplex(image, array, channel, n, n, show);
}

// The real parts of the centre window back into channel `channel` of the
// image, rounded (v + 0.5 truncated) and clamped to the sample range; channel
// 0 of a 24-bit image goes into all three bytes. A value that is not a number
// is stored as 0. Same refusals as ImageToComplex.
bool ComplexToImage(const TComplex2D& array, TBigBitmap& image, int channel, int nx, int ny,
                    const TShowMessage& show);
inline bool ComplexToImage(const TComplex2D& array, TBigBitmap& image, int channel, int n,
                           const TShowMessage& show) {
  return ComplexToImage(array, image, channel, n, n, show);
}

// ---- Settings -------------------------------------------------------------

// Blur type codes (index of the blur page plus 1) and filter type codes.
enum TBlurType : uint8_t { btIdentical = 1, btGaussian = 2, btDefocus = 3, btMotion = 4, btRectangular = 5 };
enum TFilterType : uint8_t { ftIdentical = 1, ftWiener = 2, ftTikhonov = 3, ftInverse = 4 };

// The text-to-float conversion of the settings and parameter fields: optional
// blanks, a sign, digits with an optional "." and an optional exponent
// ("1e-3", "2.5", ".5"). False for anything else, and for values outside the
// range of a 32-bit float.
bool TextToFloat(std::string_view text, float& value);

// Reads a blur description such as "GaussianBlur>2", "DefocusBlur,6" or
// "RectangularBlur>4x8" (blanks ignored, names without regard to case). An
// empty text gives type 0 and leaves a and b alone; an unknown name type 0;
// a number that does not convert 0.
void ParseBlurSpec(std::string_view text, int& type, float& a, float& b);

// The dialog's texts of a parameter. FloatToGeneral: 3 significant digits,
// fixed notation from 0.00001 up to 3 integer digits ("4", "2.5", "0.001"),
// scientific otherwise, with "-" but no "+" before an exponent of at least
// `exponentDigits` digits ("1E-6" with 1, "1E-06" with 2). FloatToExponent:
// always scientific with 2 decimals and a signed exponent of at least 2 digits
// ("1.00E-03", "5.00E+00"). The decimal separator is ".", the one TextToFloat
// reads.
std::string FloatToGeneral(double value, int exponentDigits);
std::string FloatToExponent(double value);

// Where the restoration's saved parameters come from: the registry store of
// the host, or a stand-in in tests. The shapes are those of the registry
// routines: a missing key or value reads as an empty text; ReadRegInteger
// gives true after reading or when the key does not exist (output untouched),
// and false with output 0 when the value is missing or unreadable.
class TSettingsReader {
 public:
  virtual ~TSettingsReader() = default;
  virtual std::string ReadRegString(const std::string& path, const std::string& section,
                                    const std::string& name) const = 0;
  virtual bool ReadRegInteger(const std::string& path, const std::string& section, const std::string& name,
                              int& value) const = 0;
};

// Where a run writes them: the registry store, or a stand-in in tests. True
// when written.
class TSettingsWriter {
 public:
  virtual ~TSettingsWriter() = default;
  virtual bool WriteRegString(const std::string& path, const std::string& section, const std::string& name,
                              const std::string& text) = 0;
  virtual bool WriteRegInteger(const std::string& path, const std::string& section, const std::string& name,
                               int value) = 0;
};

inline const char* const SRestoreRegistryPath = "SOFTWARE\\ZELM\\VOQ\\";

// The letter of a channel in the settings names: L, R, G, B for 0 … 3.
char ChannelLetter(int channel);

// Type from "Blur" + letter + "Type" (0 when missing); A and B from the ParA
// and ParB texts when present (0 when they do not convert), else untouched.
void ReadBlurSettings(const TSettingsReader& settings, int channel, int& type, float& a, float& b);
// The same from the "Filter" section and names.
void ReadFilterSettings(const TSettingsReader& settings, int channel, int& type, float& a, float& b);

// The value "PixelFormat" of the Blur section that a run writes: "PF_GRAY"
// for pf8bit and pf16bit, "PF_RGB" for pf24bit, "PF_UNKNOWN" otherwise.
void WritePixelFormatSetting(TSettingsWriter& settings, TPixelFormat format);
// A run's parameters of one channel, texts as typed: the type always, A for
// the types that take a parameter (blur 2 … 5, filter 2 … 4), B for the box
// (blur 5) and Tikhonov (filter 3). Other values keep what was there.
void WriteBlurSettings(TSettingsWriter& settings, int channel, int type, const std::string& textA,
                       const std::string& textB);
void WriteFilterSettings(TSettingsWriter& settings, int channel, int type, const std::string& textA,
                         const std::string& textB);
