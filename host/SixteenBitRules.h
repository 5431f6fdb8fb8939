#pragma once

// What the 16-to-8-bit dialogs call their results, without a window.

#include <string>

inline const char* const SScaledCaption = "Scaled 16bit to 8bit";

// How 16-bit images from files without a display setting open: the View
// menu's choice, kept in the settings file's section of the main window.
inline const char* const SSixteenBitOpenMenu = "16-bit Images Open";
inline const char* const SOpenByValueRange = "By Value Range";
inline const char* const SOpenByBitMask = "By Bit Mask";
inline const char* const SSettingsSection = "TMainForm";
inline const char* const SSixteenBitOpenKey = "SixteenBitOpen";
inline const char* const SOpenByValueText = "ValueRange";
inline const char* const SOpenByMaskText = "BitMask";
// The stored choice: by value range unless it says "BitMask" (in any case).
bool SixteenBitOpenByValue(const std::string& stored);

// The comment of a window made by window scaling: the centre and width as the
// user stated them (width 0 for the full range), in decimal.
std::string ScaledComment(int centre, int width);

// The width Scale16To8 is given for the dialog's two fields: 0 (the full
// range) only when centre and width are both 0; a width of 0 at any other
// centre is the window of that one value, width 1, so a typed centre is kept.
int WindowWidthToApply(int centre, int width);
