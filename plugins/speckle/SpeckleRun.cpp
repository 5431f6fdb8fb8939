/*
 * Runs the Gamma-MAP filter over gray and colour images. GammaMAPFilter chooses the route: gray
 * images go straight to GammaMAPPasses, and colour images go either channel by channel or through
 * a luminosity image whose filtered values go back into the tile's colour pixels. GammaMAPPasses
 * alternates between two work images, so each pass reads what the pass before it wrote. CallQuery
 * turns a std::function<bool()> into the pointer-and-context query that GammaMAPPass takes.
 */
#include "SpeckleRun.h"

#include "RGBChan.h"

#include <cstdio>

namespace {

// `context` must point to a std::function<bool()> that outlives the call, such as `ask` in
// GammaMAPPasses or `bar1` in FilterByLuminosity.
bool CallQuery(void* context) { return (*static_cast<std::function<bool()>*>(context))(); }

std::string Format(const char* format, int a, int b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The luminosity of the tile's colour pixels := the filtered one; the rest of
// `result` stays. The query is asked after every ⌈tile pixels ÷ 100⌉ pixels.
bool ReplaceTileLuminosity(const TBigBitmap& luminance, const TBigBitmap& source, TBigBitmap& result,
                           const TTile& tile, const std::function<bool()>& query) {
  TProgressCounter counter(IntervalReaching(int64_t{tile.Width()} * tile.Height()));
  for (int r = tile.Top; r <= tile.Bottom; ++r) {
    const uint8_t* lum = luminance.GetScanline(r);
    const uint8_t* in = source.GetScanline(r);
    uint8_t* out = result.GetScanline(r);
    for (int c = tile.Left; c <= tile.Right; ++c) {
      // Pixels of a 24-bit image take three bytes, so column c starts at byte 3·c.
      ReplaceLuminosity(lum[c], in + 3 * c, out + 3 * c);
      if (counter.Count(1) && query()) return false;
    }
  }
  return true;
}

bool FilterByLuminosity(const TBigBitmap& source, TBigBitmap& result, const TTile& tile,
                        const TSpeckleParams& params, const TSpeckleQuery& query, const TPassStart& passStarted) {
  // Copying first gives `result` the source's pixels outside the tile, so they are already in
  // place even if the query stops the run early.
  CopyPixels(source, result);
  TBigBitmap luminance;
  std::function<bool()> bar1 = [&] { return query(1); };
  if (!LuminosityImage(source, luminance, CallQuery, &bar1)) return false;
  TBigBitmap filtered;
  if (!GammaMAPPasses(luminance, filtered, tile, params.Window, params.Iterations, [&] { return query(2); },
                      [&](int pass) {
                        if (passStarted) passStarted(2, pass);
                      }))
    return false;
  // A tile of one row or column is not filtered, so its colours stay too.
  if (tile.Left >= tile.Right || tile.Top >= tile.Bottom) return true;
  return ReplaceTileLuminosity(filtered, source, result, tile, [&] { return query(3); });
}

bool FilterByChannel(const TBigBitmap& source, TBigBitmap& result, const TTile& tile,
                     const TSpeckleParams& params, const TSpeckleQuery& query, const TPassStart& passStarted) {
  CopyPixels(source, result);
  for (int channel = scRed; channel <= scBlue; ++channel) {
    // A channel left unchosen keeps the source bytes that CopyPixels put into `result`.
    if (!params.Channels[channel]) continue;
    TBigBitmap plane;
    ExtractChannel(source, plane, ChannelByte(channel));
    TBigBitmap filtered;
    const bool complete = GammaMAPPasses(
        plane, filtered, tile, params.ChannelWindows[channel], params.Iterations, [&] { return query(channel + 1); },
        [&](int pass) {
          if (passStarted) passStarted(channel + 1, pass);
        });
    // The channel goes back in before the stop check, so a pass the query stopped still leaves its
    // partial work in `result`.
    InsertChannel(result, filtered, ChannelByte(channel));
    if (!complete) return false;
  }
  return true;
}

}  // namespace

bool GammaMAPPasses(const TBigBitmap& source, TBigBitmap& result, const TTile& tile, TWindowSize window,
                    int iterations, const std::function<bool()>& query,
                    const std::function<void(int pass)>& passStarted) {
  // Both work images share the source's pixels until their first pass
  // writes them.
  TBigBitmap work[2];
  // GammaMAPPass writes only the tile, so both images must start as the source; then every pixel
  // outside the tile equals the source after each pass.
  work[0].Assign(&source);
  work[1].Assign(&source);
  // This is a non-const copy, so its address can go through CallQuery's void* context.
  std::function<bool()> ask = query;
  for (int pass = 0; pass < iterations; ++pass) {
    const TBigBitmap& from = work[pass % 2];
    // With 3 iterations the passes run A→B, B→A, A→B, and `result` ends up sharing work[1].
    TBigBitmap& into = work[(pass + 1) % 2];
    if (passStarted) passStarted(pass + 1);
    const bool complete = GammaMAPPass(from, into, tile, CallQuery, &ask, window.X, window.Y);
    // `result` is assigned after every pass, so when the query stops a pass it holds that pass as
    // far as it got.
    result.Assign(&into);
    if (!complete) return false;
  }
  // When the count is 0 or negative the loop never runs, and `result` shares the source unchanged.
  if (iterations < 1) result.Assign(&source);
  return true;
}

bool GammaMAPFilter(const TBigBitmap& source, TBigBitmap& result, const TTile& tile, const TSpeckleParams& params,
                    const TSpeckleQuery& query, const TPassStart& passStarted) {
  const TPixelFormat format = source.GetPixelFormat();
  if (format == pf24bit) {
    return params.PerChannel ? FilterByChannel(source, result, tile, params, query, passStarted)
                             : FilterByLuminosity(source, result, tile, params, query, passStarted);
  }
  TBigBitmap filtered;
  const bool complete =
      GammaMAPPasses(source, filtered, tile, params.Window, params.Iterations, [&] { return query(1); },
                     [&](int pass) {
                       if (passStarted) passStarted(1, pass);
                     });
  CopyPixels(filtered, result);
  return complete;
}

std::string SpeckleName(int iterations) {
  // One pass gives "Gamma-MAP Filter"; three give "Gamma-MAP Filter. Iter. 3".
  return iterations < 2 ? "Gamma-MAP Filter" : "Gamma-MAP Filter. Iter. " + std::to_string(iterations);
}

std::string SpeckleComment(TPixelFormat format, int width, int height, const TTile& tile,
                           const TSpeckleParams& params) {
  std::string comment = SpeckleName(params.Iterations);
  if (format != pf24bit) {
    comment += Format(": Win. %dx%d;", params.Window.X, params.Window.Y);
  } else if (params.PerChannel) {
    comment += " (RGB):";
    // The formats are indexed by channel number, so their order follows scRed, scGreen and scBlue.
    const char* texts[3] = {" R(Win. %dx%d);", " G(Win. %dx%d);", " B(Win. %dx%d);"};
    for (int channel = scRed; channel <= scBlue; ++channel)
      if (params.Channels[channel])
        comment += Format(texts[channel], params.ChannelWindows[channel].X, params.ChannelWindows[channel].Y);
  } else {
    comment += Format(" (Luminosity): Win. %dx%d;", params.Window.X, params.Window.Y);
  }
  // A tile of 0…99 × 0…99 on a 100 × 100 image counts as the whole image and adds no tile text.
  if (tile.Width() != width || tile.Height() != height) {
    char text[96];
    std::snprintf(text, sizeof text, " Tile: Start=%d,%d; Size=%dx%d;", tile.Left, tile.Top, tile.Width(),
                  tile.Height());
    comment += text;
  }
  return comment;
}
