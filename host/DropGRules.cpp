/*
 * Chooses the tabs for a pair of pixel formats. Combine and Deviation start visible, and the rules
 * below run in order, each hiding or showing pages; show also makes its page the active one, so a
 * later matching rule overrides an earlier choice.
 */
#include "DropGRules.h"

#include "Biggraphics/Biggraphics.h"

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
  // Two equal formats other than 1-bit always keep Pooling; two 8-bit pictures of one size thus
  // get Combine, Deviation and Pooling, with Combine active.
  if (sameDeepFormat) shown[dpPooling] = true;
  return pages;
}
