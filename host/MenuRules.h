#pragma once

// When a plug-in's menu entry is enabled: a pure function of the active image
// window's pixel format, the selected entries of the image list and the
// plug-in, applied by the main window each time it updates its menus.

#include "DllSup.h"

#include "Biggraphics/Biggraphics.h"

#include <vector>

struct TMenuContext {
  // Pixel-format code of the active image window's image; 0 when none is active.
  int ActiveFormat = 0;
  bool HasImageWindow = false;
  // Images of the selected list entries, in list order (never null).
  std::vector<const TBigBitmap*> Selected;
};

// True when the plug-in's entry is to be enabled. Ordinary plug-ins follow
// their Support bits (codes above 15 never enable); spectral plug-ins follow
// their kind and ignore Support.
bool PlugInEnabled(const TPlugIn& plugIn, const TMenuContext& context);

// Two list entries match when their logical sizes, stored sizes and data
// formats are equal. An image without GSI fields has logical size 0 × 0 and
// data format 0.
bool EntriesMatch(const TBigBitmap& a, const TBigBitmap& b);

// Applies PlugInEnabled to the menu entry of every plug-in of the list.
void UpdatePlugInMenuItems(const TPlugInList& list, const TMenuContext& context);
