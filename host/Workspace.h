#pragma once

// What the plug-in machinery needs of the host's windows: the image windows
// with the active one, the image list with its selection, the progress bar and
// the error display. The Qt main window implements it; tests use a fake.

#include "Biggraphics/GSIImage.h"
#include "platform/Messages.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One entry of the image list as a plug-in result makes it.
// The value window through which a 16-bit image is on screen.
struct TShownWindow {
  int Centre = 0;
  int Width = 0;
  bool Fire = false;  // the fire colours, else gray
};

struct TListEntry {
  std::string Caption;
  int ImageIndex = 0;  // 0 single result, 1 first of a pair, 2 second of a pair
  std::vector<std::string> SubItems;  // size text, comment, entry number
  std::unique_ptr<TGSIImage> Image;   // owned by the list from now on
};

class TWorkspace {
 public:
  virtual ~TWorkspace() = default;

  // Window handles handed to a plug-in's Init.
  virtual HWND AppHandle() const = 0;

  // Image windows.
  virtual int ImageWindowCount() const = 0;
  // The active image window's image; null when none is active.
  virtual TBigBitmap* ActiveImage() = 0;
  // The active window's black plane when it shows a CMYK picture, else null.
  virtual const TBigBitmap* ActiveBlackChannel() = 0;
  // The active image control's selection rectangle, as kept (not normalised).
  virtual TRect ActiveSelection() const = 0;
  virtual void InvalidateActiveImage() = 0;
  // The value window of the active 16-bit image; none while it shows by its
  // bit mask (or no 16-bit image is active).
  virtual std::optional<TShownWindow> ActiveValueWindow() const { return std::nullopt; }
  // The part of the active image its window shows, in image pixels (Right and
  // Bottom one past the last); empty without an active image window.
  virtual TRect ActiveVisibleRect() const { return {}; }
  // The active window's handle, to which its system-menu commands are sent.
  virtual HWND ActiveWindowHandle() const = 0;
  // A new image window showing a copy of `image`; the caller keeps `image`.
  virtual void AddImageWindow(const TBigBitmap& image, const std::string& caption, bool saved,
                              const std::string& comment) = 0;
  // As AddImageWindow, not saved; with a black plane the window keeps a gray
  // copy of it and " [CMYK]" is appended to its caption.
  virtual void AddCmykImageWindow(const TBigBitmap& image, const TBigBitmap* blackPlane, const std::string& caption,
                                  const std::string& comment) = 0;
  // Gives the active image control `rect` as its selection (corners ordered,
  // clamped to the image) and shows it; an empty rectangle stays hidden.
  virtual void SetActiveSelection(const TRect& rect) = 0;

  // The image list.
  virtual int ListCount() const = 0;
  // Indices of the selected entries in list order.
  virtual std::vector<int> SelectedEntries() const = 0;
  virtual TBigBitmap* EntryImage(int index) = 0;
  // The entry's caption; the address stays valid until the caption changes
  // or the entry is removed, so a plug-in may read it through "Communication".
  virtual const char* EntryCaption(int index) const = 0;
  virtual void AddListEntry(TListEntry entry) = 0;
  // Moves the entry-number column to the front unless it is there already.
  virtual void ShowEntryNumberFirst() = 0;

  virtual void UpdateMenuItems() = 0;

  // The main window's progress bar.
  virtual void ShowProgress(int maximum) = 0;
  virtual void StepProgress() = 0;
  virtual void HideProgress() = 0;

  // The application's error display.
  virtual void ShowError(const std::string& message) = 0;
};
