#include "MedForm_Run.h"

#include "PerUtils.h"
#include "RegionCopy.h"
#include "Spectr.h"
#include "SpectrumFiltering.h"
#include "apodiz.h"

#include "imaging/Fourier.h"
#include "imaging/RGBChan.h"

#include <algorithm>

namespace {

int PowerOfTwoAtLeast(int64_t n) {
  int p = 1;
  while (p < n) p *= 2;
  return p;
}

// One axis of PlanWorkArea: the context span [first, last) in the source and
// the region's start in it, for a region [begin, end) of a source of `size`.
void PlanAxis(int size, int begin, int end, int n0, int& first, int& last, int& inner) {
  if (size < n0) {
    first = 0;
    last = size;
  } else {
    const int g = (n0 - (end - begin)) / 2;
    first = begin - g;
    last = first + n0;
    if (last > size) {
      last = size;
      first = size - n0;
    }
    if (first < 0) {
      first = 0;
      last = n0;
    }
  }
  inner = begin - first;
}

bool StepQuery(void* context) { return static_cast<TMedianProgress*>(context)->Step(); }
bool PollQuery(void* context) { return static_cast<TMedianProgress*>(context)->Poll(); }

TBigBitmap& NewPlane(TBigBitmap& plane, int side) {
  plane.Allocate(pf32bit, side, side, nullptr);
  return plane;
}

}  // namespace

TWorkArea PlanWorkArea(int width, int height, const TRect& region) {
  const int64_t d = region.Right - region.Left;
  const int64_t e = region.Bottom - region.Top;
  const int n0 = PowerOfTwoAtLeast(std::max<int64_t>({d, e, 1}));
  TWorkArea area;
  TRect& c = area.Context;
  PlanAxis(width, region.Left, region.Right, n0, c.Left, c.Right, area.Inner.Left);
  PlanAxis(height, region.Top, region.Bottom, n0, c.Top, c.Bottom, area.Inner.Top);
  const int larger = std::max(c.Right - c.Left, c.Bottom - c.Top);
  area.Side = PowerOfTwoAtLeast(larger);
  if (area.Side != larger) {
    area.OffsetX = (area.Side - width) / 2;
    area.OffsetY = (area.Side - height) / 2;
    area.Inner.Left += area.OffsetX;
    area.Inner.Top += area.OffsetY;
  }
  area.Inner.Right = area.Inner.Left + static_cast<int>(d);
  area.Inner.Bottom = area.Inner.Top + static_cast<int>(e);
  return area;
}

TRect RegionFromCorners(int x1, int y1, int x2, int y2, int width, int height) {
  TRect r{std::clamp(std::min(x1, x2), 0, width), std::clamp(std::min(y1, y2), 0, height),
          std::clamp(std::max(x1, x2), 0, width), std::clamp(std::max(y1, y2), 0, height)};
  if (r.Left == r.Right) r.Left = 0, r.Right = width;
  if (r.Top == r.Bottom) r.Top = 0, r.Bottom = height;
  return r;
}

bool FilterSpectrum(TBigBitmap& square, const TRect& inner, const TMedianParams& params, TMedianProgress& progress) {
  const int n = square.GetWidth();
  const int r0 = n / 2 - params.FreqHeight / 2;
  const int c0 = n / 2 - params.FreqWidth / 2;
  void* const context = &progress;
  auto go = [&] { return !progress.Cancelled(); };
  if (!go() || !Apodize(square, inner, PollQuery, context)) return false;

  // At most three planes at once: the magnitude and the phase take the
  // places of the real and imaginary parts, the filtered magnitude that of
  // the magnitude once it is centred, and the real and imaginary parts go
  // back over the centred plane and the phase, which the inverse transform
  // then uses as its work space.
  TBigBitmap centred, phase;
  {
    TBigBitmap magnitude, fragment;
    if (!go() || !DirectFourier(square, NewPlane(magnitude, n), NewPlane(phase, n), StepQuery, context)) return false;
    if (!go() || !SpectrConvert(magnitude, phase, magnitude, StepQuery, context, true, phase)) return false;
    // The spectrum centred: zero frequency at (n/2, n/2).
    if (!go() || !Shift32bitImage(magnitude, NewPlane(centred, n), n / 2, StepQuery, context, true, 0, n / 2))
      return false;
    // The low-frequency window as far as it lies inside the plane: a window
    // larger than the plane keeps the whole spectrum as it is.
    const int top = std::max(r0, 0), left = std::max(c0, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{r0} + params.FreqHeight, n);
    const int64_t right = std::min<int64_t>(int64_t{c0} + params.FreqWidth, n);
    fragment.Allocate(pf32bit, static_cast<int>(right - left), static_cast<int>(bottom - top), nullptr);
    if (!go() || !ExtractFrg(centred, fragment, left, StepQuery, context, top)) return false;
    if (!go() ||
        !SpectrumMedian(centred, magnitude, params.FiltHeight, params.FiltWidth, params.Threshold, StepQuery, context))
      return false;
    PutFragment(magnitude, fragment, left, top);
    if (!go() || !Shift32bitImage(magnitude, centred, n / 2, StepQuery, context, true, 0, n / 2)) return false;
  }
  if (!go() || !SpectrConvert(centred, phase, centred, StepQuery, context, false, phase)) return false;
  return go() && InverseFourierInPlace(centred, phase, square, StepQuery, context);
}

TMedianRun MakeMedianRun(const TMedianFieldSet& fields, bool usingRGB, const std::array<bool, 3>& channels) {
  TMedianRun run;
  run.Params = CheckMedianFields(fields);
  run.Texts = fields;
  run.UsingRGB = usingRGB;
  run.Channels = channels;
  return run;
}

namespace {

// Colour squares: each chosen channel on its own page's values.
std::string FilterChannels(TBigBitmap& square, const TRect& inner, const TMedianRun& run, TMedianProgress& progress) {
  static const char Letters[3] = {'B', 'G', 'R'};
  std::string comment = std::string(SMedianName) + "(";
  TBigBitmap gray;
  progress.SetMaximum(1800);
  for (int i = 0; i < 3; ++i) {
    progress.SetPosition(i * 600);
    if (run.Channels[size_t(i)]) {
      const size_t page = size_t(i) + 1;
      comment += ChannelComment(Letters[i], run.Texts[page]);
      ExtractChannel(square, gray, i);
      FilterSpectrum(gray, inner, run.Params[page], progress);
      InsertChannel(square, gray, i);
    }
    if (progress.Cancelled()) break;
  }
  return comment + ")";
}

// Colour squares by luminosity: the filtered luminance with the colours of
// the square as it was.
std::string FilterLuminosity(TBigBitmap& square, const TRect& inner, const TMedianRun& run,
                             TMedianProgress& progress) {
  progress.SetMaximum(800);
  TBigBitmap colours, gray;
  CopyPixels(square, colours);
  if (LuminosityImage(colours, gray, StepQuery, &progress) &&
      FilterSpectrum(gray, inner, run.Params[mpCommon], progress))
    SetLuminosityChannel(gray, colours, square, StepQuery, &progress);
  return GrayComment(run.Texts[mpCommon]);
}

}  // namespace

std::string RunFilter(const TBigBitmap& source, TBigBitmap& result, const TRect& region, const TMedianRun& run,
                      TMedianProgress& progress) {
  const TPixelFormat format = source.GetPixelFormat();
  if (format != pf8bit && format != pf16bit && format != pf24bit) throw EInvalidGraphic(SInvalidPixelFormat);
  const TRect r = RegionFromCorners(region.Left, region.Top, region.Right, region.Bottom, source.GetWidth(),
                                    source.GetHeight());
  const TWorkArea area = PlanWorkArea(source.GetWidth(), source.GetHeight(), r);
  CopyImageExceptRegion(source, result, r);

  TBigBitmap square;
  square.Allocate(format, area.Side, area.Side, nullptr);
  TransferFragment(source, square, area.Context, area.OffsetX, area.OffsetY);
  progress.SetPosition(0);
  std::string comment;
  if (format != pf24bit) {
    progress.SetMaximum(600);
    FilterSpectrum(square, area.Inner, run.Params[mpCommon], progress);
    comment = GrayComment(run.Texts[mpCommon]);
  } else if (run.UsingRGB) {
    comment = FilterChannels(square, area.Inner, run, progress);
  } else {
    comment = FilterLuminosity(square, area.Inner, run, progress);
  }
  TransferFragment(square, result, area.Inner, r.Left, r.Top);
  return comment;
}
