#pragma once

// The checks every window size and iteration count passes before a run, and
// the filter's parameter files: one section per image kind
// ("GammaMAPFilter8", "GammaMAPFilter16", "GammaMAPFilter24") with the
// dialog's window edits as keys "SpinEdit1_Value" … "SpinEdit8_Value"
// (1/2 red X/Y, 3/4 green, 5/6 blue, 7/8 the single window).

#include "SpeckleRun.h"

#include "Biggraphics/Biggraphics.h"

#include <optional>
#include <string>

inline constexpr int MinWindow = 3;
inline constexpr int MaxWindow = 11;
inline constexpr int MaxIterations = 65535;

// The largest window side for an image side: 11 beyond 10 pixels, else the
// side when it is odd and one less when even, never below 3.
int WindowMaximum(int imageSide);
// A window side as an edit keeps it: an even value lowered by 1, then raised
// to 3 or lowered to `maximum`.
int CheckedWindow(int value, int maximum);
// Every window of `params` checked against the image size, the iteration
// count brought into 1 … 65535.
void CheckParams(TSpeckleParams& params, int width, int height);

// The storage section of an image kind; empty for formats the filter does
// not take.
std::string SpeckleSection(TPixelFormat format);
// The key of window edit `SpinEditN` (1 … 8).
std::string SpeckleKey(int spinEdit);

// Reads the windows that a parameter file holds for an image of `format` and
// size into `params`, each checked as an edit checks it; a key that is
// missing or not a number keeps the value `params` had. False, changing
// nothing, when the file has no section for this image kind.
bool LoadSpeckleParameters(const std::string& fileName, TPixelFormat format, int width, int height,
                           TSpeckleParams& params);
