#include "SixteenBitRules.h"

#include "Biggraphics/FileNames.h"

std::string ScaledComment(int centre, int width) {
  return std::string(SScaledCaption) + ": Centre -" + std::to_string(centre) + "; Width - " + std::to_string(width);
}

int WindowWidthToApply(int centre, int width) { return width == 0 && centre != 0 ? 1 : width; }

bool SixteenBitOpenByValue(const std::string& stored) { return UpperCase(stored) != UpperCase(SOpenByMaskText); }
