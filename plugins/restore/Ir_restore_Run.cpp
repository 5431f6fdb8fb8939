/*
 * Runs the frequency-domain restoration and builds its texts. RestoreImage checks the format,
 * result and grid, then allocates the arrays it needs. For each channel it transforms the pixels,
 * builds the blur transfer, applies the filter, transforms back and writes into the result.
 * Progress, stop requests and error boxes go through the callbacks. NumText and RestoreComment
 * describe the parameters used, and FitsMemory and MemoryErrorText refuse grids too large for
 * physical memory.
 */
#include "Ir_restore_Run.h"

#include "Fft.h"
#include "Filters.h"
#include "Ir_check.h"
#include "Ir_complex.h"

#include "Ir_restore_Params.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

std::string ImageSizeErrorText(int width, int height) {
  return "Error: The image size:\n\n" + std::to_string(width) + " x " + std::to_string(height) +
         "\n\nis not acceptable for the FFT transforms.";
}

void ShowAllocError(const TShowMessage& show, const std::string& subject) {
  // With no callback set, the error is dropped silently.
  if (show) show(SAllocErrorText, "Error: " + subject);
}

std::string NumText(double x) {
  // Zero is written as "0e0", and negatives get a '-' in front of their absolute value.
  if (x == 0.0) return "0e0";
  if (x < 0.0) return "-" + NumText(-x);
  // The value is first written with 18 significant digits, then rounded half
  // up to the three the pattern shows, as a decimal formatter does.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17e", x);
  std::string digits;
  int i = 0;
  for (; buffer[i] != 'e' && buffer[i] != '\0'; ++i)
    if (buffer[i] != '.') digits += buffer[i];
  int exponent = std::atoi(buffer + i + 1);
  // For 0.03, "%.17e" gives 2.99999999999999989e-02. Kept is 299, the fourth digit '9' rounds it
  // to 300, and the result is "3e-2". Likewise 1.25 becomes "1_25e0".
  int kept = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
  if (digits[3] >= '5') ++kept;
  // A carry out of three digits renormalises: 9.996 rounds to 1000, which becomes 100 with
  // exponent 1, or "1e1".
  if (kept == 1000) {
    kept = 100;
    ++exponent;
  }
  std::string text = std::to_string(kept / 100);
  std::string decimals = {static_cast<char>('0' + kept / 10 % 10), static_cast<char>('0' + kept % 10)};
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  // "." (and the "," of other locales) becomes "_".
  if (!decimals.empty()) text += "_" + decimals;
  return text + "e" + std::to_string(exponent);
}

namespace {

std::string BlurPart(const TChannelParams& p) {
  switch (p.BlurType) {
    case btIdentical: return "Identical,";
    case btGaussian: return "Gaussian s=" + NumText(p.BlurA) + ",";
    case btDefocus: return "Defocus r=" + NumText(p.BlurA) + ",";
    case btMotion: return "Motion w=" + NumText(p.BlurA) + ",";
    case btRectangular: return "Rectangular w=" + NumText(p.BlurA) + " h=" + NumText(p.BlurB) + ",";
    default: return "";
  }
}

std::string FilterPart(const TChannelParams& p) {
  switch (p.FilterType) {
    case ftIdentical: return "Identical";
    case ftWiener: return "Wiener a=" + NumText(p.FilterA);
    case ftTikhonov: return "Tikhonov a=" + NumText(p.FilterA) + " b=" + NumText(p.FilterB);
    case ftInverse: return "Inverse a=" + NumText(p.FilterA);
    default: return "";
  }
}

}  // namespace

std::string RestoreComment(TPixelFormat format, const TChannelSet& params) {
  // Grey images use entry 0, for example "Blur: Gaussian s=1e0, Filter: Wiener a=1e-3". Formats
  // other than 8, 16 and 24 bits give an empty comment.
  if (format == pf8bit || format == pf16bit)
    return "Blur: " + BlurPart(params[0]) + " Filter: " + FilterPart(params[0]);
  if (format != pf24bit) return "";
  std::string comment;
  const char letters[] = {'R', 'G', 'B'};
  // Colour images use entries 1 … 3 as "R(…); G(…); B(…)".
  for (int c = 1; c <= 3; ++c) {
    comment += letters[c - 1];
    comment += "(" + BlurPart(params[static_cast<size_t>(c)]) + " Filter: " + FilterPart(params[static_cast<size_t>(c)]);
    comment += c < 3 ? "); " : ")";
  }
  return comment;
}

bool FitsMemory(const TFftGrid& grid, int arrays) {
  const double pages = static_cast<double>(sysconf(_SC_PHYS_PAGES));
  const double pageSize = static_cast<double>(sysconf(_SC_PAGESIZE));
  // If sysconf cannot tell the memory size, the grid is accepted.
  if (pages <= 0 || pageSize <= 0) return true;
  return ArrayBytes(grid, arrays) <= pages * pageSize * 0.8;
}

double ArrayBytes(const TFftGrid& grid, int arrays) {
  // Each array costs 8 bytes per grid element.
  return 8.0 * arrays * static_cast<double>(grid.Nx) * static_cast<double>(grid.Ny);
}

std::string MemoryErrorText(int width, int height, const TFftGrid& grid, int arrays) {
  // The size is rounded up to whole MiB: a 4096 × 4096 grid with 3 arrays needs 384 MiB.
  const long long mib = static_cast<long long>(std::ceil(ArrayBytes(grid, arrays) / (1024.0 * 1024.0)));
  return "Error: The image size:\n\n" + std::to_string(width) + " x " + std::to_string(height) +
         "\n\nneeds " + std::to_string(mib) + " MiB for its FFT arrays of " + std::to_string(grid.Nx) + " x " +
         std::to_string(grid.Ny) + ", more than the memory of this computer allows.";
}

namespace {

constexpr const char* SGaussianText = "Can not create the gaussian transfer function:\n\n";
constexpr const char* SGaussianCaption = "Error: Gaussian Blurring Function Definition and Calculation";

// The Gaussian's width along an array side of `side` elements.
double GaussianWidth(int side, const TChannelParams& p) { return (side * 0.5) / static_cast<double>(p.BlurA); }

// Whether channel p's blur reaches its filter as a quadrant: a Gaussian whose
// filter is applied to the spectrum as it is made (every filter of the other
// arrays, Wiener's of the square ones) needs no array of its own.
bool BlurAsQuadrant(const TChannelParams& p, bool square) {
  // Only a Gaussian blur can be built as a quadrant. Wiener takes it on any array, while Tikhonov
  // and inverse filters take it only on non-square arrays.
  if (p.BlurType != btGaussian) return false;
  return p.FilterType == ftWiener || (!square && (p.FilterType == ftTikhonov || p.FilterType == ftInverse));
}

}  // namespace

bool MakeBlurTransfer(TComplex2D& blur, const TChannelParams& p, int nx, int ny, const TShowMessage& message) {
  // The lambda returns false, so each failing case both reports and fails in one return.
  auto show = [&](const char* text, const char* caption) {
    if (message) message(text, caption);
    return false;
  };
  switch (p.BlurType) {
    case btIdentical:
      FillComplex2D(blur, 1.0f, 0.0f, nx, ny);
      return true;
    case btGaussian:
      if (!GaussianTransfer(blur, GaussianWidth(ny, p), GaussianWidth(nx, p), nx, ny))
        return show(SGaussianText, SGaussianCaption);
      return true;
    case btDefocus:
      if (!DefocusTransfer(blur, p.BlurA, nx, ny, message))
        return show("Can not create the defocusing transfer function:\n\n",
                    "Error: Defocusing Blurring Function Definition and Calculation");
      return true;
    case btMotion:
      if (!MotionTransfer(blur, p.BlurA, nx, ny, message))
        return show("Can not create the motion transfer function:\n\n",
                    "Error: Motion Blurring Function Definition and Calculation");
      return true;
    case btRectangular:
      if (!RectangularTransfer(blur, p.BlurA, p.BlurB, nx, ny, message))
        return show("Can not calculate the Rectangular transfer function:\n\n",
                    "Error: Rectangular Blurring Function Definition and Calculation");
      return true;
    // An unknown blur type returns true and leaves the array as it was. RestoreImage calls this
    // function only for types in the blur range.
    default:
      return true;
  }
}

bool RestoreImage(const TBigBitmap& source, TBigBitmap* result, const TChannelSet& params,
                  const TRestoreCallbacks& callbacks, const TFftGrid* given) {
  // Progress starts at 10 and rises by 10 after the format check.
  int position = 10;
  // False when the caller asks the run to stop.
  auto progress = [&] {
    if (callbacks.Progress) callbacks.Progress(position);
    // Each call reports the position first, then asks Stop, so a stop is seen only at these
    // points.
    return !(callbacks.Stop && callbacks.Stop());
  };
  auto show = [&](const std::string& text, const std::string& caption) {
    if (callbacks.ShowMessage) callbacks.ShowMessage(text, caption);
  };
  const TShowMessage& message = callbacks.ShowMessage;
  if (!progress()) return false;

  const TPixelFormat format = source.GetPixelFormat();
  if (format != pf8bit && format != pf16bit && format != pf24bit) return false;
  position += 10;
  if (!progress()) return false;

  // Nothing to write into: stop before any array is made or channel computed.
  const int w = source.GetWidth();
  const int h = source.GetHeight();
  // The result must match the source's size and pixel format. Otherwise nothing is allocated or
  // computed.
  if (result == nullptr || result->GetWidth() != w || result->GetHeight() != h ||
      result->GetPixelFormat() != format)
    return false;
  // The array leaves every blur its margin; an image of 8 pixels or fewer
  // is restored in an array of at least 16 × 16.
  const TFftGrid grid = given != nullptr ? *given : RestoreGrid(w, h, RestoreMargin(params, format));
  const int nx = grid.Nx;
  const int ny = grid.Ny;
  // A grid width of 0 marks an image size the FFT cannot take.
  if (nx == 0) {
    show(ImageSizeErrorText(w, h), SImageSizeCaption);
    return false;
  }
  // The square arrays of a power of two keep their filter array; the others
  // apply the filter to the spectrum as it is made.
  const bool square = SquareFftSize(nx, ny);
  // Square grids need three arrays (blur, filter and image), and others need two.
  if (!FitsMemory(grid, square ? 3 : 2)) {
    show(MemoryErrorText(w, h, grid, square ? 3 : 2), SImageSizeCaption);
    return false;
  }
  const int n = nx;

  const bool colour = format == pf24bit;
  const int first = colour ? 1 : 0;
  const int last = colour ? 3 : 0;
  bool quadrants = false, arrays = false;
  // These flags record whether any channel needs a quadrant or a full blur array, so each is
  // allocated only when some channel uses it.
  for (int c = first; c <= last; ++c) {
    const bool quadrant = BlurAsQuadrant(params[static_cast<size_t>(c)], square);
    quadrants = quadrants || quadrant;
    arrays = arrays || !quadrant;
  }
  PComplex2D blur = arrays ? AllocComplex2D(2 * nx, ny) : nullptr;
  std::optional<TQuadrantTransfer> gaussian;
  try {
    // A failed emplace leaves the optional empty, which the check below reports as a blur
    // allocation error.
    if (quadrants) gaussian.emplace(nx, ny);
  } catch (const std::bad_alloc&) {
    // Left empty: reported with a missing array below.
  }
  if ((arrays && !blur) || (quadrants && !gaussian)) {
    ShowAllocError(message, SAllocBlur);
    return false;
  }
  PComplex2D filter = square ? AllocComplex2D(2 * n, n) : nullptr;
  if (square && !filter) {
    ShowAllocError(message, SAllocFilter);
    return false;
  }
  // A failed image allocation reports the filter subject, the same as a failed filter allocation.
  PComplex2D image = AllocComplex2D(2 * nx, ny);
  if (!image) {
    ShowAllocError(message, SAllocFilter);
    return false;
  }

  // Colour runs take 17 steps of the remaining 80 (4 each), and grey runs take 5 steps (16 each).
  const int step = colour ? (100 - position) / 17 : (100 - position) / 5;
  auto advance = [&] {
    position += step;
    return progress();
  };

  for (int c = first; c <= last; ++c) {
    const TChannelParams& p = params[static_cast<size_t>(c)];
    ImageToComplex(source, *image, c, nx, ny, message);
    if (!advance()) return false;
    if (!Fft2D(*image, nx, ny, 1, message)) return false;
    if (!advance()) return false;

    const bool quadrant = BlurAsQuadrant(p, square);
    if (quadrant) {
      if (!GaussianTransfer(*gaussian, GaussianWidth(ny, p), GaussianWidth(nx, p))) {
        show(SGaussianText, SGaussianCaption);
        return false;
      }
    } else if (p.BlurType >= btIdentical && p.BlurType <= btRectangular) {
      if (!MakeBlurTransfer(*blur, p, nx, ny, message)) return false;
    } else if (!advance()) {
      return false;
    }

    // On non-square grids the filter is applied straight to the spectrum. A filter type outside
    // the range leaves the spectrum unfiltered.
    if (!square) {
      if (p.FilterType < ftIdentical || p.FilterType > ftInverse) {
        if (!advance()) return false;
      } else if (quadrant ? !ApplyFilter(*image, *gaussian, p.FilterType, p.FilterA, p.FilterB, nx, ny)
                          : !ApplyFilter(*image, *blur, p.FilterType, p.FilterA, p.FilterB, nx, ny)) {
        return false;
      }
    } else {
      switch (p.FilterType) {
        case ftIdentical:
          FillComplex2D(*filter, 1.0f, 0.0f, n);
          break;
        case ftWiener:
          // The filter depends on the channel's own power spectrum; it is
          // applied element by element as it is made, without arrays of its own.
          if (quadrant ? !ApplyWienerFilter(*image, *gaussian, p.FilterA, n)
                       : !ApplyWienerFilter(*image, *blur, p.FilterA, n))
            return false;
          break;
        case ftTikhonov:
          if (!TikhonovFilter(*filter, *blur, p.FilterA, p.FilterB, n)) return false;
          break;
        case ftInverse:
          if (!InverseFilter(*filter, *blur, p.FilterA, n)) return false;
          break;
        default:
          if (!advance()) return false;
          break;
      }
      // Wiener has already changed the spectrum, so only the other filters multiply by the filter
      // array.
      if (p.FilterType != ftWiener) ComplexMultiply(*image, *image, *filter, n);
    }
    if (!advance()) return false;
    if (!Fft2D(*image, nx, ny, -1, message)) return false;
    if (!advance()) return false;
    ComplexToImage(*image, *result, c, nx, ny, message);
  }
  // Progress is reset to 0 once every channel is written.
  position = 0;
  if (callbacks.Progress) callbacks.Progress(position);
  return true;
}
