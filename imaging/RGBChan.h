#pragma once

// Colour channels of 24-bit images: taking one byte of every pixel out into an
// 8-bit gray image and putting it back, the luminosity of a pixel and of an
// image, and the replacement of a pixel's luminance through YIQ. Pixels of a
// 24-bit image are bytes blue (0), green (1), red (2); a CMYK picture keeps
// yellow, magenta and cyan in the same places. Rows are reached through
// GetScanline, row 0 at the top; sources are read through const references so
// that reading never copies a shared store.
//
// The progress types and the progress counter below are shared by the other
// imaging units (ElemWise, Stat, geometry).

#include "Biggraphics/Biggraphics.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Asked by a long routine from time to time with the caller's context; true
// asks the routine to stop.
using TProgressQuery = bool (*)(void* context);
// Advances the caller's progress bar by one step.
using TStepProc = void (*)(void* progressBar);

// Counts the samples a routine has processed and says when the next progress
// report is due. A report falls due after every `interval` samples, and the
// count then restarts. Routines process runs of Span(n) samples so that their
// inner loops stay free of the check.
class TProgressCounter {
 public:
  explicit TProgressCounter(int64_t interval) : Interval(std::max<int64_t>(interval, 1)), Left(Interval) {}
  // How many of the next `wanted` samples may be processed before a report.
  int64_t Span(int64_t wanted) const { return std::min(wanted, Left); }
  // Counts `done` samples (at most the last Span); true when a report is due.
  bool Count(int64_t done) {
    Left -= done;
    if (Left > 0) return false;
    Left = Interval;
    return true;
  }

 private:
  int64_t Interval;
  int64_t Left;
};

// Samples between reports when a report falls due each time the count
// reaches total ÷ 100 (real division): the channel routines of this unit.
inline int64_t IntervalReaching(int64_t total) { return (total + 99) / 100; }
// Samples between reports when a report falls due each time the count
// exceeds total ÷ 100: the combination, deviation and bit-plane routines.
inline int64_t IntervalExceeding(int64_t total) { return total / 100 + 1; }

// Makes `image` a pf8bit image of width × height with the 256-level gray
// palette, unless it is one of that format and size already (then it is left
// as it is, palette included).
void MakeGrayImage(TBigBitmap& image, int width, int height);

// Destination pixel := byte k (0 blue, 1 green, 2 red) of the source pixel,
// over the source's width and height. The destination becomes a gray pf8bit
// image of the source's size when it is not a pf8bit image of that size.
// Returns false, changing nothing, unless the source is pf24bit and k is 0 … 2.
bool ExtractChannel(const TBigBitmap& source, TBigBitmap& destination, int k);

// Byte k of every destination pixel := the source pixel; the other two bytes
// stay. Works over the area both images cover, so a smaller source leaves the
// rest of the destination as it was. Returns false, changing nothing, unless
// the destination is pf24bit, the source pf8bit and k 0 … 2.
bool InsertChannel(TBigBitmap& destination, const TBigBitmap& source, int k);

// The luminosity of one 24-bit pixel (bytes blue, green, red):
// 0.299·R + 0.588·G + 0.113·B + 0.00001, rounded to the nearest integer with
// ties to even. The weights sum to 1, so the result stays within 0 … 255.
uint8_t PixelLuminosity(const uint8_t* pixel);

// The 24-bit pixel `pixel` with its luminance replaced by `luminance`, through
// the YIQ colour space with single-precision coefficients and double
// accumulation; 1 is added to each channel before it is clamped to 0 … 255
// and rounded (ties to even). Writes blue, green, red to out[0 … 2]; `out` may
// be `pixel`.
void ReplaceLuminosity(uint8_t luminance, const uint8_t* pixel, uint8_t* out);

// Destination := PixelLuminosity of each source pixel. The destination
// becomes a gray pf8bit image of the source's size when it is not a pf8bit
// image of that size. The query is asked once before anything is done and
// then after every ⌈W·H ÷ 100⌉ pixels; a true answer ends the routine with
// the rest of the destination unchanged. Returns true when every pixel was
// done; false when stopped or when the source is not pf24bit (nothing done).
bool LuminosityImage(const TBigBitmap& source, TBigBitmap& destination, TProgressQuery query, void* context);

// The channels a comparison of two colour pictures can measure, in the order
// the dialogs list them.
enum class TMeasuredChannel { Brightness, Red, Green, Blue };

// Destination := the 8-bit image of `channel` of a pf24bit source: its
// luminosity (LuminosityImage, without a query) or one colour byte
// (ExtractChannel). Returns what those return.
bool MeasuredChannelImage(const TBigBitmap& source, TBigBitmap& destination, TMeasuredChannel channel);

// Result pixel := ReplaceLuminosity(luminance pixel, colour pixel), over the
// luminance image's width and height as far as the colour image covers it.
// The result becomes pf24bit of the luminance's size when it is not one of
// that size; pixels outside the colour image keep what the result held. The
// step is called after every ⌈W·H ÷ 100⌉ pixels. Returns false, doing
// nothing, unless the luminance is pf8bit and the colour image pf24bit.
bool SetLuminosityChannel(const TBigBitmap& luminance, const TBigBitmap& colour, TBigBitmap& result,
                          TStepProc step, void* progressBar);
// The same with a progress query at the same points; a true answer stops the
// routine with the rest of the result unchanged, and it returns false.
bool SetLuminosityChannel(const TBigBitmap& luminance, const TBigBitmap& colour, TBigBitmap& result,
                          TProgressQuery query, void* context);

// Copies every row's pixel bytes: ⌈W ÷ 8⌉ for pf1bit, W for pf8bit, 2W for
// pf16bit, 3W for pf24bit. The destination is first given the source's
// format, size, palette and bit mask when it differs in format or size.
// Returns false, changing nothing, for any other format.
bool CopyPixels(const TBigBitmap& source, TBigBitmap& destination);

// The caption and comment of a window that a colour channel command opens.
struct TChannelWindow {
  std::string Caption;
  std::string Comment;
};

// The windows that splitting the picture titled `title` opens, in order: for
// RGB "R title", "G title", "B title", commented "Rtitle" … (no blank after
// the letter); for a CMYK picture "C title", "M title", "Y title" and
// "K title", each commented with its caption.
std::vector<TChannelWindow> SplitChannelWindows(const std::string& title, bool cmyk);
// The window of a picture's luminosity: "Y title", commented the same.
TChannelWindow LuminosityChannelWindow(const std::string& title);
// The window of a picture with blue and red swapped: "Swapped R/B title",
// commented "Swapped Red & Blue Cannels title".
TChannelWindow SwappedChannelsWindow(const std::string& title);
// The window of merged channels: "Merged RGB" or "Merged CMYK", no comment.
TChannelWindow MergedChannelsWindow(bool cmyk);
