#include "SixteenBitRules.h"

std::string ScaledComment(int centre, int width) {
  return std::string(SScaledCaption) + ": Centre -" + std::to_string(centre) + "; Width - " + std::to_string(width);
}
