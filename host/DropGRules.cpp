#include "DropGRules.h"

#include "Biggraphics/Biggraphics.h"

#include <charconv>
#include <system_error>

TDropPages DropPages(int xFormat, int yFormat, bool sameSize) {
  TDropPages pages;
  auto& shown = pages.Visible;
  shown[dpCombine] = shown[dpDeviation] = true;
  auto show = [&](TDropPage page) {
    shown[page] = true;
    pages.Active = page;
  };
  if (xFormat == pf1bit && yFormat == pf1bit) {
    shown[dpCombine] = shown[dpDeviation] = false;
    show(dpLogical);
  }
  if (xFormat == pf1bit && yFormat == pf8bit) {
    shown[dpCombine] = shown[dpDeviation] = shown[dpPooling] = false;
    show(dpBitplane);
  }
  if (xFormat == pf8bit && yFormat == pf24bit) {
    shown[dpCombine] = shown[dpDeviation] = false;
    shown[dpPooling] = true;
    if (sameSize) {
      show(dpChanel);
    } else {
      pages.Active = dpPooling;
      shown[dpChanel] = false;
    }
  }
  const bool sameDeepFormat = xFormat == yFormat && xFormat != pf1bit;
  if (sameDeepFormat && !sameSize) {
    shown[dpDeviation] = shown[dpCombine] = false;
    show(dpPooling);
  }
  if (xFormat == pf24bit && yFormat == pf24bit) {
    shown[dpDeviation] = false;
    if (sameSize) {
      shown[dpDeviation] = true;
      pages.DeviationAtOnce = true;
    } else {
      show(dpPooling);
      shown[dpBitplane] = false;
    }
  }
  if (sameDeepFormat) shown[dpPooling] = true;
  return pages;
}

namespace {

// Fixed notation with two decimals and "." whatever the locale, so the
// workbench and teskcli write the same comment.
std::string TwoDecimals(long double value) {
  char text[128];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return error == std::errc() ? std::string(text, end) : std::string("INF");
}

}  // namespace

std::string CombinationComment(const TCombineParams& params) {
  std::string comment = "Obtained by Image Combination: A - " + TwoDecimals(params.A) + "; B - " +
                        TwoDecimals(params.B) + "; C - " + TwoDecimals(params.C);
  if (params.Func == 1) comment += "; D - " + TwoDecimals(params.D);
  return comment;
}

std::string PoolingComment(int horizontal, int vertical) {
  return "Obtained by Image Pooling: Top - " + std::to_string(vertical) + "; Left - " + std::to_string(horizontal) +
         ";";
}
