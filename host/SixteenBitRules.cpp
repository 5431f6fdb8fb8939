/*
 * Upper-cases both sides, so only "BitMask" in any letter case chooses the bit mask.
 */
#include "SixteenBitRules.h"

#include "Biggraphics/FileNames.h"

bool SixteenBitOpenByValue(const std::string& stored) { return UpperCase(stored) != UpperCase(SOpenByMaskText); }
