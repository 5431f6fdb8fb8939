#pragma once

// What the 16-to-8-bit dialogs call their results, without a window.

#include <string>

inline const char* const SScaledCaption = "Scaled 16bit to 8bit";

// The comment of a window made by window scaling: the centre and width as the
// user stated them (width 0 for the full range), in decimal.
std::string ScaledComment(int centre, int width);
