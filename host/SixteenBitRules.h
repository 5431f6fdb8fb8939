#pragma once

// The host's choice of how 16-bit images open, without a window.

#include <string>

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
