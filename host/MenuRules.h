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

// What the main window's commands look like for a given state of the windows.
struct TMainMenuInput {
  int ImageWindows = 0;      // n: image windows
  int SelectedEntries = 0;   // s: selected entries of the image list
  int ActiveFormat = 6;      // g: the active image window's pixel-format code; 6 when none is active
  bool ActiveWindow = false; // an image window is active
  int ActiveZoomIndex = 2;   // the active image window's zoom step
  bool ActiveSelectionShown = false;  // the active image shows its selection
};

struct TMainMenuState {
  bool Close = false;             // "&Close"
  bool SaveAs = false;            // "Save &As...", the Save button
  bool WindowCommands = false;    // "&Copy", "&Cascade", "&Tile", "&Arrange Icons", "&Minimize All",
                                  // "Print", "Picture Info", "Scale &In", "Scale &Out"
  bool SplitChannels = false;     // "Spleet Channels"
  bool MergeChannels = false;     // "Merge Channels"
  bool SixteenBitVisible = false; // "SetBits", "Set8bit" (shown, not merely enabled)
  bool ColorCustomization = false;
  bool Select = false;            // "Select" enabled
  bool ForceSelectOff = false;    // "Select" unchecked and the selection tool switched off
  bool Deselect = false;
  bool View = false;
  bool CutSelection = false;
  int CheckedZoom = 2;            // entry of the zoom menu that carries the check mark
};

// The enabling rule of the main window's commands (plug-in entries apart).
TMainMenuState MainMenuState(const TMainMenuInput& input);
