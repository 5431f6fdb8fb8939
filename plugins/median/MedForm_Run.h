#pragma once

// The work behind Ok of the spectrum median filter, free of Qt: planning the
// power-of-two work square around the region, filtering one square in its
// centred magnitude spectrum, and the run over a whole 8-, 16- or 24-bit
// image.

#include "MedForm_Fields.h"

#include "Biggraphics/Biggraphics.h"

#include <array>
#include <string>

// What a run reports to and asks of its caller.
class TMedianProgress {
 public:
  virtual ~TMedianProgress() = default;
  // One step of the progress bar; lets queued events run; true to stop.
  virtual bool Step() = 0;
  // Lets queued events run; true to stop.
  virtual bool Poll() = 0;
  // Whether a stop has been asked for.
  virtual bool Cancelled() const = 0;
  virtual void SetMaximum(int maximum) = 0;
  virtual void SetPosition(int position) = 0;
};

// A run nobody watches or stops (teskcli, tests).
class TSilentProgress final : public TMedianProgress {
 public:
  bool Step() override { return false; }
  bool Poll() override { return false; }
  bool Cancelled() const override { return false; }
  void SetMaximum(int) override {}
  void SetPosition(int) override {}
};

// Where a region R of a W × H source is filtered: the context C copied from
// the source, the side E of the work square, the offset (Ox, Oy) of C in it,
// and R in square coordinates (I). Right and bottom are exclusive.
struct TWorkArea {
  TRect Context;
  int Side = 1;
  int OffsetX = 0;
  int OffsetY = 0;
  TRect Inner;
};

// A square of side N0 (the smallest power of two that holds R) centred on R
// where the source allows and moved inward at its borders; a source smaller
// than N0 is used whole and centred in the smallest square that holds it.
TWorkArea PlanWorkArea(int width, int height, const TRect& region);

// The region of two selection corners: the smaller coordinates to the larger,
// clipped to the image; an empty span becomes the whole width or height.
TRect RegionFromCorners(int x1, int y1, int x2, int y2, int width, int height);

// Filters one 8- or 16-bit square in place: apodizes around `inner`, and in
// the centred magnitude spectrum replaces each value that is at least
// `threshold` times the median of its filter window by that median, keeping
// the low-frequency window around the zero frequency and the phase. False
// when stopped; every later step is then skipped.
bool FilterSpectrum(TBigBitmap& square, const TRect& inner, const TMedianParams& params, TMedianProgress& progress);

// What Ok runs with: the checked values and the texts of the twenty fields,
// and for colour sources whether "Using RGB" is checked and which of the
// channels blue, green, red.
struct TMedianRun {
  TMedianParamSet Params;
  TMedianFieldSet Texts;
  bool UsingRGB = false;
  std::array<bool, 3> Channels{true, true, true};
};

// Checks the fields (CheckMedianFields, which raises) and fills a run.
TMedianRun MakeMedianRun(const TMedianFieldSet& fields, bool usingRGB, const std::array<bool, 3>& channels);

// Filters `region` (clipped as RegionFromCorners does) of a pf8bit, pf16bit
// or pf24bit source into `result` (of the source's size and format); the
// result takes the source's pixels outside the region. Returns the comment without the tile text. A stopped run leaves
// the result partly filtered. Raises Exception for an unsupported format.
std::string RunFilter(const TBigBitmap& source, TBigBitmap& result, const TRect& region, const TMedianRun& run,
                      TMedianProgress& progress);
