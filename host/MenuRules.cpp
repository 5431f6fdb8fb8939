/*
 * Turns plain counts, formats and selections into enabled states, so menu updates need no widgets.
 * MainMenuState maps the window count, active format, zoom step and selection to the commands'
 * states. PlugInEnabled judges one plug-in against the active format and the selected list
 * entries. GSI fields are read through FieldsOf, which gives zeros for any image that is not a
 * TGSIImage.
 */
#include "MenuRules.h"

#include "Biggraphics/GSIImage.h"

namespace {

struct TGsiFields {
  int LogicalHeight = 0;
  int LogicalWidth = 0;
  int DataFormat = 0;
};

TGsiFields FieldsOf(const TBigBitmap& image) {
  if (const auto* gsi = dynamic_cast<const TGSIImage*>(&image))
    return {gsi->LogicalHeight, gsi->LogicalWidth, gsi->DataFormat};
  return {};
}

bool GrayOrSixteen(int format) { return format == pf8bit || format == pf16bit; }

}  // namespace

bool EntriesMatch(const TBigBitmap& a, const TBigBitmap& b) {
  const TGsiFields x = FieldsOf(a);
  const TGsiFields y = FieldsOf(b);
  return x.LogicalHeight == y.LogicalHeight && x.LogicalWidth == y.LogicalWidth && a.GetWidth() == b.GetWidth() &&
         a.GetHeight() == b.GetHeight() && x.DataFormat == y.DataFormat;
}

bool PlugInEnabled(const TPlugIn& plugIn, const TMenuContext& context) {
  const int f = context.ActiveFormat;
  // Ordinary plug-ins need bit f of Support; with format 8 that is bit 0x100. A negative format
  // never enables them.
  if (plugIn.Spectral == 0) return f >= 0 && f <= 15 && (plugIn.Support & (1u << f)) != 0;

  const auto& selected = context.Selected;
  const size_t s = selected.size();
  // An active 8-bit or 16-bit image window can serve kinds 1 and 3 in place of selected entries.
  const bool windowReady = context.HasImageWindow && GrayOrSixteen(f);
  const bool twoMatch = s == 2 && EntriesMatch(*selected[0], *selected[1]);
  switch (plugIn.SpectralNumber) {
    case 1:
      if (windowReady) return true;
      // With no suitable window, kind 1 needs exactly one selected entry that is a square power of
      // two, or the plug-in captioned "Quantization".
      return s == 1 && (IsSquarePowerOfTwo(*selected[0]) || plugIn.EntryCaption() == "Quantization");
    case 2:
      return twoMatch;
    case 3:
      // Kind 3 needs a suitable window, and two selected entries must also match.
      return windowReady && (s != 2 || twoMatch);
    case 4:
      // Kind 4 compares only the data formats of its two entries.
      return s == 2 && FieldsOf(*selected[0]).DataFormat == FieldsOf(*selected[1]).DataFormat;
    case 5: {
      // Kind 5 needs exactly four entries sharing the first's logical size and data format; stored
      // sizes are not compared.
      if (s != 4) return false;
      const TGsiFields first = FieldsOf(*selected[0]);
      for (size_t i = 1; i < 4; ++i) {
        const TGsiFields other = FieldsOf(*selected[i]);
        if (other.LogicalHeight != first.LogicalHeight || other.LogicalWidth != first.LogicalWidth ||
            other.DataFormat != first.DataFormat)
          return false;
      }
      return true;
    }
    case 6:
      return s == 1;
    case 7:
      return twoMatch || s == 1;
    default:
      return false;
  }
}

void UpdatePlugInMenuItems(const TPlugInList& list, const TMenuContext& context) {
  for (const TPlugInEntry& entry : list) {
    if (entry.PlugIn && entry.PlugIn->MenuItem != nullptr)
      entry.PlugIn->MenuItem->SetEnabled(PlugInEnabled(*entry.PlugIn, context));
  }
}

TMainMenuState MainMenuState(const TMainMenuInput& input) {
  const int n = input.ImageWindows;
  const int g = input.ActiveFormat;
  TMainMenuState state;
  state.Close = n > 0 || input.SelectedEntries > 0;
  // Save As works on one list entry at a time.
  state.SaveAs = n > 0 || input.SelectedEntries == 1;
  state.WindowCommands = n > 0;
  // g is 6 with no active window as well: the channels need a window to work on.
  state.SplitChannels = n > 0 && input.ActiveWindow && g == pf24bit;
  // Merging needs at least three image windows and an active 8-bit one.
  state.MergeChannels = n > 2 && g == pf8bit;
  state.SixteenBitVisible = n > 0 && g == pf16bit;
  state.ColorCustomization = n > 0 && g == pf8bit;
  // With no image windows, the selection tool is forced off, the check goes to zoom step 2, and
  // the selection commands stay disabled.
  if (n == 0) {
    state.ForceSelectOff = true;
    state.CheckedZoom = 2;
    return state;
  }
  // Select is enabled only at zoom step 2.
  state.Select = input.ActiveZoomIndex == 2;
  state.CheckedZoom = input.ActiveZoomIndex;
  state.View = !input.ActiveSelectionShown;
  state.Deselect = input.ActiveSelectionShown;
  state.CutSelection = input.ActiveSelectionShown;
  return state;
}
