/*
 * Pure arithmetic for the print preview. SheetLayout places the paper sheet in the preview for
 * scale-to-page, scale-to-width or a percentage, and gives the scroll ranges. The converters map
 * lengths between paper, sheet and printed image. ScrollForKey and KeepOnPage hold positions
 * within their limits. A zero or negative divisor gives 0 instead of being divided by.
 */
#include "PrintRules.h"

#include <algorithm>

int ScalePercent(int scaleIndex) {
  static constexpr int Percent[] = {200, 150, 100, 75, 50, 25, 10};
  // Steps 0 to 6 give 200 down to 10 percent, so step 3 is 75; any other index gives 100.
  return scaleIndex >= 0 && scaleIndex < 7 ? Percent[scaleIndex] : 100;
}

namespace {

// The height of a sheet `width` wide with the paper's aspect.
int64_t HeightByAspect(int64_t width, const TSheetInput& in) {
  return in.PaperWidthMm > 0 ? width * in.PaperHeightMm / in.PaperWidthMm : 0;
}

}  // namespace

TSheetLayout SheetLayout(const TSheetInput& in) {
  TSheetLayout layout;
  TPrintRect& sheet = layout.Sheet;
  if (in.ScaleIndex == ScaleToPage) {
    // The sheet fills the client height less a 16-pixel margin and takes its width from the
    // paper's aspect. With a 600×800 client and 210×297 mm paper: height 784, width 554, which
    // fits within 584, so Left is 23 and Top is 8.
    sheet.Height = std::max<int64_t>(in.ClientHeight - 16, 1);
    sheet.Width = in.PaperHeightMm > 0 ? in.PaperWidthMm * sheet.Height / in.PaperHeightMm : 0;
    // A sheet too wide for the client is fitted to the width instead, and its height follows the
    // aspect.
    if (sheet.Width > in.ClientWidth - 16) {
      sheet.Width = std::max<int64_t>(in.ClientWidth - 16, 1);
      sheet.Height = HeightByAspect(sheet.Width, in);
    }
    sheet.Left = (in.ClientWidth - sheet.Width) / 2;
    sheet.Top = (in.ClientHeight - sheet.Height) / 2;
    return layout;
  }
  sheet.Left = sheet.Top = 8;
  if (in.ScaleIndex == ScaleToWidth) {
    // Scale-to-width fills the view less the scroll bar and 20 pixels, so only a vertical range is
    // needed.
    sheet.Width = std::max<int64_t>(in.ViewWidth - in.ScrollBarWidth - 20, 1);
    sheet.Height = HeightByAspect(sheet.Width, in);
    layout.RangeY = sheet.Height + 16;
    return layout;
  }
  // The width is percent × PageWidth × FormDpi / PrinterDpiX / 100, computed left to right in
  // integers.
  sheet.Width = in.PrinterDpiX > 0
                    ? ScalePercent(in.ScaleIndex) * in.PageWidth * in.FormDpi / in.PrinterDpiX / 100
                    : 0;
  sheet.Height = HeightByAspect(sheet.Width, in);
  layout.RangeX = sheet.Width + 16;
  layout.RangeY = sheet.Height + 16;
  return layout;
}

TPrintSize PrintedSize(int64_t imageWidth, int64_t imageHeight, int64_t printerDpiX, int64_t printerDpiY,
                       int64_t screenDpi) {
  // A non-positive screen resolution gives a zero size.
  if (screenDpi <= 0) return {};
  return {imageWidth * printerDpiX / screenDpi, imageHeight * printerDpiY / screenDpi};
}

int64_t PaperToSheet(int64_t paper, int64_t sheetLength, int64_t pageLength) {
  return pageLength > 0 ? paper * sheetLength / pageLength : 0;
}

int64_t SheetToPaper(int64_t sheet, int64_t sheetLength, int64_t pageLength) {
  return sheetLength > 0 ? sheet * pageLength / sheetLength : 0;
}

TScrollPosition ScrollForKey(const TScrollView& view, TScrollKey key, bool ctrl) {
  TScrollPosition to{view.X, view.Y};
  switch (key) {
    case TScrollKey::Up: to.Y -= view.StepY; break;
    case TScrollKey::Down: to.Y += view.StepY; break;
    // A page step keeps one line step of overlap; with Ctrl it goes to the top or bottom instead.
    case TScrollKey::PageUp: to.Y = ctrl ? 0 : to.Y - (view.ClientHeight - view.StepY); break;
    case TScrollKey::PageDown: to.Y = ctrl ? view.MaxY : to.Y + (view.ClientHeight - view.StepY); break;
    case TScrollKey::Left: to.X -= ctrl ? view.ClientWidth - view.StepX : view.StepX; break;
    case TScrollKey::Right: to.X += ctrl ? view.ClientWidth - view.StepX : view.StepX; break;
    case TScrollKey::Home:
      to.X = 0;
      if (ctrl) to.Y = 0;
      break;
    case TScrollKey::End:
      to.X = view.MaxX;
      if (ctrl) to.Y = view.MaxY;
      break;
  }
  // Each key's result is clamped to 0 through the maximum, so a step past either end stops there.
  to.X = std::clamp<int64_t>(to.X, 0, view.MaxX);
  to.Y = std::clamp<int64_t>(to.Y, 0, view.MaxY);
  return to;
}

TPagePlace KeepOnPage(int64_t x, int64_t y, const TPrintSize& size, int64_t pageWidth, int64_t pageHeight) {
  TPagePlace place;
  // The picture is moved back so that its far edge stays on the page, and never below 0. On a
  // 1000-wide page, a 300-wide picture at x 800 goes to 700. A picture larger than the page goes
  // to 0 and Fits is false.
  place.X = std::max<int64_t>(0, std::min(x, pageWidth - size.Width));
  place.Y = std::max<int64_t>(0, std::min(y, pageHeight - size.Height));
  place.Fits = size.Width <= pageWidth && size.Height <= pageHeight;
  return place;
}
