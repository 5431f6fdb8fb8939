#pragma once

// The arithmetic of the print preview, without a window: where the sheet of
// paper lies in the preview at each scale, how large the picture is on paper
// and on the sheet, and where it is printed. All in 64-bit integers, since
// printer pixels times screen pixels overflow 32 bits on large paper.

#include <cstdint>

// The scale menu: "200%" … "10%" (0 … 6), "To Width" (7), "To Page" (8).
inline constexpr int ScaleToWidth = 7;
inline constexpr int ScaleToPage = 8;
int ScalePercent(int scaleIndex);

struct TPrintRect {
  int64_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TPrintRect&) const = default;
};

// What the sheet layout depends on.
struct TSheetInput {
  int ScaleIndex = ScaleToPage;
  int64_t PageWidth = 0, PageHeight = 0;  // printer pixels
  int64_t PrinterDpiX = 0;
  int64_t FormDpi = 96;                   // the preview's pixels per inch
  int64_t PaperWidthMm = 0, PaperHeightMm = 0;
  int64_t ViewWidth = 0;                  // the scroll box's width
  int64_t ClientWidth = 0, ClientHeight = 0;
  int64_t ScrollBarWidth = 0;
};

struct TSheetLayout {
  TPrintRect Sheet;          // in the scroll box's content
  int64_t RangeX = 0, RangeY = 0;  // scrollable content size; 0: none
  bool operator==(const TSheetLayout&) const = default;
};

TSheetLayout SheetLayout(const TSheetInput& input);

// The picture's size in printer pixels: its pixels at the screen's resolution.
struct TPrintSize {
  int64_t Width = 0, Height = 0;
  bool operator==(const TPrintSize&) const = default;
};
TPrintSize PrintedSize(int64_t imageWidth, int64_t imageHeight, int64_t printerDpiX, int64_t printerDpiY,
                       int64_t screenDpi);

// Where a picture of `size` printer pixels at `x`, `y` stays on a page of
// `pageWidth` × `pageHeight` after the page changed (another paper or
// orientation): moved back just far enough that it ends on the page, never
// past the page's top-left. Fits tells whether the picture can lie wholly on
// the page at all.
struct TPagePlace {
  int64_t X = 0, Y = 0;
  bool Fits = true;
  bool operator==(const TPagePlace&) const = default;
};
TPagePlace KeepOnPage(int64_t x, int64_t y, const TPrintSize& size, int64_t pageWidth, int64_t pageHeight);

// Printer pixels to sheet pixels and back, along one side.
int64_t PaperToSheet(int64_t paper, int64_t sheetLength, int64_t pageLength);
int64_t SheetToPaper(int64_t sheet, int64_t sheetLength, int64_t pageLength);

// The scroll box's keys. A key moves the view to a new position on each
// axis, clamped to 0 … the axis's maximum by the scroll bar itself:
// Up/Down by one increment; Page Up/Down by the client height less one
// increment, with Ctrl to the top or bottom; Left/Right by one increment,
// with Ctrl by the client width less one increment; Home/End to the left or
// right end, with Ctrl also to the top or bottom.
enum class TScrollKey { Up, Down, PageUp, PageDown, Left, Right, Home, End };
struct TScrollView {
  int64_t X = 0, Y = 0;                   // positions now
  int64_t MaxX = 0, MaxY = 0;             // largest positions
  int64_t StepX = 0, StepY = 0;           // the bars' increments
  int64_t ClientWidth = 0, ClientHeight = 0;
};
struct TScrollPosition {
  int64_t X = 0, Y = 0;
  bool operator==(const TScrollPosition&) const = default;
};
TScrollPosition ScrollForKey(const TScrollView& view, TScrollKey key, bool ctrl);
