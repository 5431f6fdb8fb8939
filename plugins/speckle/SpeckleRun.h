#pragma once

// The Gamma-MAP filter as a run: N passes over two work images, gray images
// directly, colour images channel by channel or through their luminosity, and
// the name and comment of the result.

#include "SpeckleMath.h"

#include "Biggraphics/Biggraphics.h"

#include <functional>
#include <string>

struct TWindowSize {
  int X = 5;
  int Y = 5;
  bool operator==(const TWindowSize&) const = default;
};

// Channel order of the per-channel windows and boxes: red, green, blue.
enum TSpeckleChannel { scRed = 0, scGreen = 1, scBlue = 2 };
// The byte of a 24-bit pixel that holds the channel (blue 0, green 1, red 2).
constexpr int ChannelByte(int channel) { return 2 - channel; }

struct TSpeckleParams {
  TWindowSize Window;             // gray images, and colour images by luminosity
  TWindowSize ChannelWindows[3];  // colour images channel by channel
  int Iterations = 1;
  bool PerChannel = false;
  bool Channels[3] = {true, true, true};
};

// Asked about 100 times per pass (and by the luminosity steps) with the
// progress bar that shows the step (1, 2 or 3); true stops the whole run.
using TSpeckleQuery = std::function<bool(int bar)>;
// Told when pass `pass` (1 … N) of the bar's passes starts.
using TPassStart = std::function<void(int bar, int pass)>;

// N passes over the pf8bit or pf16bit `source` with one window: work images A
// and B start as the source, pass 1 filters A into B, pass 2 B into A, and so
// on. `result` then shares the last written image. False when the query
// stopped a pass; `result` then holds that pass as far as it got.
// `passStarted`, when given, is told the number (1 … N) of each pass as it starts.
bool GammaMAPPasses(const TBigBitmap& source, TBigBitmap& result, const TTile& tile, TWindowSize window,
                    int iterations, const std::function<bool()>& query,
                    const std::function<void(int pass)>& passStarted = {});

// The filter over `source` (pf8bit, pf16bit or pf24bit) into `result`, which
// has the source's format and size: passes on bar 1 for gray images; for
// colour images each chosen channel on bar 1, 2 or 3, or the luminosity on
// bar 1, its passes on bar 2 and its return into the colour pixels of the
// tile on bar 3. Pixels outside the tile keep the source's values. False when
// the query stopped the run; `result` then holds what was done so far.
bool GammaMAPFilter(const TBigBitmap& source, TBigBitmap& result, const TTile& tile, const TSpeckleParams& params,
                    const TSpeckleQuery& query, const TPassStart& passStarted = {});

// "Gamma-MAP Filter", or "Gamma-MAP Filter. Iter. N" for two or more passes.
std::string SpeckleName(int iterations);
// The name followed by the windows of the run and, when the tile is not the
// whole image, " Tile: Start=L,T; Size=WxH;".
std::string SpeckleComment(TPixelFormat format, int width, int height, const TTile& tile,
                           const TSpeckleParams& params);
