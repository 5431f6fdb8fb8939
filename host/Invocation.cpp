/*
 * Runs a plug-in chosen from a menu and turns what it returns into images. GrayProceed and
 * SpectrumProceed load the library through a scoped TRunLibrary, call Init, call one proceed
 * export with bitmap handles and read the plug-in's texts, all while the library is loaded. The
 * library is unloaded before the host's result slots are turned into image windows or list
 * entries. Guarded wraps every call into plug-in code so that an exception becomes an error shown
 * by the workspace, and TSlotRelease empties the slots on every way out. Spectral kinds 1 and 3
 * also get a square, power-of-two copy of the active image from PrepareSpectralImage, and
 * PlaceSpectralResult sets result sizes by kind.
 */
#include "Invocation.h"

#include "plugins/PluginContract.h"

#include <bit>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

// The library of one run: loaded on construction, unloaded when the run's
// scope ends, also when a step raises.
class TRunLibrary {
 public:
  // The handle is stored in the plug-in record itself, so Loaded and the destructor both read it
  // from there.
  TRunLibrary(TPlugIn& plugIn, const std::string& path) : PlugIn(plugIn) {
    PlugIn.Handle = TeskLoadLibrary(path.c_str(), nullptr, 0);
  }
  // Frees only a loaded library, then sets the handle to null so the record shows it as unloaded
  // afterwards.
  ~TRunLibrary() {
    if (PlugIn.Handle != nullptr) TeskFreeLibrary(PlugIn.Handle);
    PlugIn.Handle = nullptr;
  }
  // Copying is deleted because two copies would free the same handle twice.
  TRunLibrary(const TRunLibrary&) = delete;
  TRunLibrary& operator=(const TRunLibrary&) = delete;

  bool Loaded() const { return PlugIn.Handle != nullptr; }
  template <typename T>
  T Get(const char* name) const {
    // Callers treat a null result as a missing export.
    return reinterpret_cast<T>(TeskGetProcAddress(PlugIn.Handle, name));
  }

 private:
  // The plug-in record of the list, which must outlive this object.
  TPlugIn& PlugIn;
};

// Calls into the plug-in; an exception is shown and makes the call a failure.
// The exception object is gone before the caller can unload the library that
// may hold its code.
template <typename F>
bool Guarded(TWorkspace& workspace, const std::string& path, F call) {
  // The text is copied inside the handler and shown only after the handler has ended, so the error
  // display never runs while the exception object is alive.
  std::string message;
  try {
    call();
    return true;
  } catch (const std::exception& error) {
    message = error.what();
  } catch (...) {
    // An exception that is not a std::exception has no text, so the message names the library
    // path.
    message = "Unknown error in " + path + " plug-in";
  }
  workspace.ShowError(message);
  return false;
}

// Builds "Missing '<export>' function declaration in <path> plug-in" from the export name and the
// library path.
std::string MissingText(const char* exportName, const std::string& path) {
  return std::string("Missing '") + exportName + "' function declaration in " + path + " plug-in";
}

// A null text from a plug-in becomes an empty string.
std::string CopyText(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// Comment and Name describe the first result. Name1 names the second result; when it is empty the
// gray path falls back to Name.
struct TTexts {
  std::string Comment;
  std::string Name;
  std::string Name1;
};

// Copies the texts while the library is loaded; stops at the first export that
// raises, keeping what was collected.
void CollectTexts(const TRunLibrary& library, TWorkspace& workspace, const std::string& path, TTexts& texts) {
  // Each export is optional, and a missing one leaves its field unchanged. If the comment export
  // raises, the name export is not read.
  Guarded(workspace, path, [&] {
    if (auto comment = library.Get<TPlugInTextProc>(TeskExportComment)) texts.Comment = CopyText(comment());
    if (auto name = library.Get<TPlugInTextProc>(TeskExportName)) texts.Name = CopyText(name());
  });
}

// A separate Guarded call, so a raise here keeps Comment and Name, and a raise in CollectTexts
// does not prevent reading Name1.
void CollectName1(const TRunLibrary& library, TWorkspace& workspace, const std::string& path, TTexts& texts) {
  Guarded(workspace, path, [&] {
    if (auto name1 = library.Get<TPlugInTextProc>(TeskExportName1)) texts.Name1 = CopyText(name1());
  });
}

bool CallInit(const TRunLibrary& library, TCommunication& host, TWorkspace& workspace, const std::string& path) {
  // The throw happens outside Guarded, so EPluginLoadError reaches the caller, and TRunLibrary's
  // destructor still unloads the library.
  const auto init = library.Get<TPlugInInitProc>(TeskExportInit);
  if (!library.Loaded() || init == nullptr) throw EPluginLoadError(MissingInitText(path));
  // Init gets the application handle, the main window, the temp folder and TempName. The result is
  // true unless Init raised.
  return Guarded(workspace, path,
                 [&] { init(workspace.AppHandle(), host.MainWindow(), TempDir.c_str(), TempName); });
}

// A missing export is shown as an error and counts as failure. Only the low byte of the return
// value counts: 0x100 gives failure, 0x101 gives success.
template <typename Proc, typename... Handles>
bool CallProceed(const TRunLibrary& library, TWorkspace& workspace, const std::string& path, const char* name,
                 Handles... handles) {
  const auto proceed = library.Get<Proc>(name);
  if (proceed == nullptr) {
    workspace.ShowError(MissingText(name, path));
    return false;
  }
  bool success = false;
  // A proceed call that raises leaves success false.
  Guarded(workspace, path, [&] { success = (proceed(handles...) & 0xFF) != 0; });
  return success;
}

// Frees both slots when the run's result handling ends, however it ends.
struct TSlotRelease {
  TCommunication& Host;
  ~TSlotRelease() { Host.FreeSlots(); }
};

// Marks the image unsaved and fills its sub-items with the size text, the comment read back from
// the image, and a 1-based number. With 3 entries in the list, the new entry is numbered "4". The
// sub-items are built before the image is moved into the entry.
void AddResultEntry(TWorkspace& workspace, std::unique_ptr<TGSIImage> image, const std::string& caption,
                    int imageIndex, const std::string& comment, bool withOneBit) {
  image->SetComment(comment);
  image->Saved = 0;
  TListEntry entry;
  entry.Caption = caption;
  entry.ImageIndex = imageIndex;
  entry.SubItems = {SizeText(*image, withOneBit), image->GetComment(), std::to_string(workspace.ListCount() + 1)};
  entry.Image = std::move(image);
  workspace.AddListEntry(std::move(entry));
}

struct TLogicalSize {
  int Height = 0;
  int Width = 0;
};

// The logical size of a list entry's image; an image without GSI fields
// stands for its stored size.
TLogicalSize LogicalSizeOf(const TBigBitmap& image) {
  // Only a TGSIImage has logical fields. Any other bitmap reports its stored height and width.
  if (const auto* gsi = dynamic_cast<const TGSIImage*>(&image)) return {gsi->LogicalHeight, gsi->LogicalWidth};
  return {image.GetHeight(), image.GetWidth()};
}

// A 32-bit first result becomes a list entry. Any other first result becomes a new window: a
// 16-bit result takes the active image's bit mask, and when the active image is 24-bit and has a
// black channel the new window is a CMYK one. The second slot always becomes a list entry, without
// the one-bit size text.
void ConsumeGrayResults(TCommunication& host, TWorkspace& workspace, const TTexts& texts, const TRect& kept) {
  if (host.PlugInImage) {
    std::unique_ptr<TGSIImage> image = std::move(host.PlugInImage);
    if (image->GetPixelFormat() == pf32bit) {
      AddResultEntry(workspace, std::move(image), texts.Name, 0, texts.Comment, true);
    } else {
      TBigBitmap* active = workspace.ActiveImage();
      if (image->GetPixelFormat() == pf16bit && active != nullptr) image->SetBitMask(active->GetBitMask());
      const TBigBitmap* black = active != nullptr && active->GetPixelFormat() == pf24bit
                                    ? workspace.ActiveBlackChannel()
                                    : nullptr;
      if (black != nullptr)
        workspace.AddCmykImageWindow(*image, black, texts.Name, texts.Comment);
      else
        workspace.AddImageWindow(*image, texts.Name, false, texts.Comment);
      // The new window is the active one by now, so it gets the selection that was kept from the
      // source window.
      workspace.SetActiveSelection(kept);
      workspace.UpdateMenuItems();
    }
  }
  if (host.PlugInSecondImage) {
    std::unique_ptr<TGSIImage> image = std::move(host.PlugInSecondImage);
    // Uses Name1 when the plug-in gave one, otherwise Name.
    AddResultEntry(workspace, std::move(image), texts.Name1.empty() ? texts.Name : texts.Name1, 0, texts.Comment,
                   false);
  }
}

// Sets the logical size and bit mask of a spectral result that becomes a list
// entry, by the plug-in's kind.
void PlaceSpectralResult(TGSIImage& image, int kind, TWorkspace& workspace, const TBigBitmap* selected) {
  // A result without GSI fields (24-bit) stands for its stored size, so the
  // steps below never shrink it to a logical size it does not have.
  if (image.GetPixelFormat() != pf32bit) {
    // Values are cut to 16 bits.
    image.LogicalHeight = static_cast<uint16_t>(image.GetHeight());
    image.LogicalWidth = static_cast<uint16_t>(image.GetWidth());
  }
  // Kinds 1 and 3 take the size and bit mask of the active image. Without an active window they
  // take the logical size of the first selected entry.
  switch (kind) {
    case 1:
    case 3:
      if (TBigBitmap* active = workspace.ActiveImage()) {
        image.LogicalHeight = static_cast<uint16_t>(active->GetHeight());
        image.LogicalWidth = static_cast<uint16_t>(active->GetWidth());
        image.SetBitMask(active->GetBitMask());
      } else if (selected != nullptr) {
        const TLogicalSize size = LogicalSizeOf(*selected);
        image.LogicalHeight = static_cast<uint16_t>(size.Height);
        image.LogicalWidth = static_cast<uint16_t>(size.Width);
        image.SetBitMask(selected->GetBitMask());
      }
      return;
    // Shrinks a stored side that was padded back to its logical size unless that size is a power
    // of two. Logical height 300 with stored 512 becomes 300, and logical height 256 is left as it
    // is. These kinds then go on through the rule of kinds 5 and 7.
    case 2:
    case 4:
    case 6: {
      // Back to the logical size unless that is already a power of two.
      image.PadToPowerOfTwo = false;
      const int height = image.LogicalHeight;
      const int width = image.LogicalWidth;
      if (height > 0 && !std::has_single_bit(static_cast<unsigned>(height))) image.SetHeight(height);
      if (width > 0 && !std::has_single_bit(static_cast<unsigned>(width))) image.SetWidth(width);
      image.PadToPowerOfTwo = true;
      [[fallthrough]];
    }
    case 5:
    case 7:
      if (selected != nullptr) {
        const TLogicalSize size = LogicalSizeOf(*selected);
        // Only a side whose stored size equals the selected entry's stored size takes that entry's
        // logical size. For an entry stored 512 high with logical height 300, a result 512 high
        // gets logical height 300.
        if (image.GetHeight() == selected->GetHeight()) image.LogicalHeight = static_cast<uint16_t>(size.Height);
        if (image.GetWidth() == selected->GetWidth()) image.LogicalWidth = static_cast<uint16_t>(size.Width);
        image.SetBitMask(selected->GetBitMask());
      }
      return;
    // Other kinds keep the sizes they have.
    default:
      return;
  }
}

template <typename T>
void FillSquare(TBigBitmap& copy, int w, int h, int n, T fill, TWorkspace* progress) {
  const int threshold = n / 100;
  int counter = 0;
  for (int y = 0; y < n; ++y) {
    T* row = reinterpret_cast<T*>(copy.GetScanline(y));
    if (y < h) {
      for (int x = w; x < n; ++x) row[x] = x < 2 * w ? row[2 * w - x - 1] : fill;
    } else {
      const int mirrored = 2 * h - y - 1;
      const T* source = mirrored >= 0 ? reinterpret_cast<const T*>(copy.GetScanline(mirrored)) : nullptr;
      for (int x = 0; x < w; ++x) row[x] = source != nullptr ? source[x] : fill;
      for (int x = w; x < n; ++x) row[x] = fill;
    }
    // Steps the progress bar about 100 times. For n=512 the threshold is 5, so there is a step
    // every 6 rows.
    if (++counter > threshold) {
      if (progress != nullptr) progress->StepProgress();
      counter = 0;
    }
  }
}

template <typename T>
long double MeanOf(const TBigBitmap& image, int w, int h, TWorkspace* progress) {
  // The product is taken in 64 bits because w*h can exceed the int range. The bar steps about
  // every hundredth of the pixels.
  const int64_t threshold = int64_t{w} * h / 100;
  int64_t counter = 0;
  long double sum = 0;
  for (int y = 0; y < h; ++y) {
    const T* row = reinterpret_cast<const T*>(image.GetScanline(y));
    for (int x = 0; x < w; ++x) {
      sum += row[x];
      if (++counter > threshold) {
        if (progress != nullptr) progress->StepProgress();
        counter = 0;
      }
    }
  }
  // The caller has already rejected w or h of zero or less, so the division never divides by zero.
  return sum / (static_cast<long double>(w) * h);
}

template <typename T>
void Prepare(TBigBitmap& copy, int w, int h, int n, TWorkspace* progress) {
  // The mean is taken before SetWidth and SetHeight enlarge the copy, so the new area does not
  // enter it. Converting to T truncates: a mean of 127.8 becomes 127.
  const auto fill = static_cast<T>(MeanOf<T>(copy, w, h, progress));
  copy.SetWidth(n);
  copy.SetHeight(n);
  FillSquare<T>(copy, w, h, n, fill, progress);
}

}  // namespace

// The same text CallInit raises for a library without Init.
std::string MissingInitText(const std::string& path) { return MissingText(TeskExportInit, path); }

std::string SizeText(const TGSIImage& image, bool withOneBit) {
  char text[32];
  // Height comes first: logical 300 high and 400 wide with data format 5 gives "300 x 400 x
  // pf16bit".
  std::snprintf(text, sizeof text, "%d x %d", image.LogicalHeight, image.LogicalWidth);
  std::string result = text;
  if (withOneBit && image.DataFormat == 1) return result + " x pf1bit";
  return result + (image.DataFormat == 5 ? " x pf16bit" : " x pf8bit");
}

std::unique_ptr<TBigBitmap> PrepareSpectralImage(const TBigBitmap& image, TWorkspace* progress) {
  const TPixelFormat format = image.GetPixelFormat();
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  // n is the smallest power of two that is at least the longer side and at least 2. A 300x500
  // image gives 512, and a 1x1 image gives 2.
  if (image.GetEmpty() || w <= 0 || h <= 0 || format == pf1bit || format == pf4bit) return nullptr;
  int n = 2;
  while (n < std::max(w, h)) n *= 2;

  auto copy = std::make_unique<TBigBitmap>();
  copy->Assign(&image);
  // The bar's 200 steps cover about 100 from the mean pass and about 100 from the fill pass. THide
  // hides the bar on every way out, including a raise.
  if (progress != nullptr) progress->ShowProgress(200);
  struct THide {
    TWorkspace* Progress;
    ~THide() {
      if (Progress != nullptr) Progress->HideProgress();
    }
  } hide{progress};
  // pf16bit is read as 16-bit values. Every other accepted format is read as bytes.
  if (format == pf16bit)
    Prepare<uint16_t>(*copy, w, h, n, progress);
  else
    Prepare<uint8_t>(*copy, w, h, n, progress);
  return copy;
}

void GrayProceed(TCommunication& host, TWorkspace& workspace, TPlugInList& list, int tag) {
  // A tag outside the list or an entry without a plug-in does nothing.
  if (tag < 0 || static_cast<size_t>(tag) >= list.size() || !list[tag].PlugIn) return;
  // The path is copied because the list entry is reached through a reference while the plug-in
  // runs.
  const std::string path = list[tag].Path;
  TPlugIn& plugIn = *list[tag].PlugIn;
  TSlotRelease release{host};
  // Empties the slots before the run, so results left from an earlier run are never taken as this
  // run's results.
  host.FreeSlots();

  bool success = false;
  TRect kept{};
  TTexts texts;
  {
    // The block ends the library's scope, so it is unloaded before any result is consumed. Results
    // live in the host's slots and outlive it.
    TRunLibrary library(plugIn, path);
    if (CallInit(library, host, workspace, path)) {
      HBITMAP first = 0;
      if (TBigBitmap* active = workspace.ActiveImage()) {
        // Saves the selection before the run, for the window the result creates.
        kept = workspace.ActiveSelection();
        workspace.InvalidateActiveImage();
        first = active->GetHandle();
      }
      // A gray plug-in gets the active image's handle, or 0 without a window, and never gets a
      // second image.
      success = CallProceed<TPlugInProceedProc>(library, workspace, path, TeskExportProceed, first, HBITMAP{0});
      // The texts are read even when proceed failed, as long as Init succeeded.
      CollectTexts(library, workspace, path, texts);
      CollectName1(library, workspace, path, texts);
    }
  }
  if (workspace.ActiveImage() != nullptr) workspace.InvalidateActiveImage();
  // Without success, the slots are only freed, by release.
  if (success) ConsumeGrayResults(host, workspace, texts, kept);
}

void SpectrumProceed(TCommunication& host, TWorkspace& workspace, TPlugInList& list, int tag) {
  if (tag < 0 || static_cast<size_t>(tag) >= list.size() || !list[tag].PlugIn) return;
  const std::string path = list[tag].Path;
  TPlugIn& plugIn = *list[tag].PlugIn;
  // The kind decides which export is called and which images it gets.
  const int kind = plugIn.SpectralNumber;
  TSlotRelease release{host};
  host.FreeSlots();

  const std::vector<int> selected = workspace.SelectedEntries();
  const size_t count = selected.size();
  // An entry without an image passes handle 0.
  const auto handleOf = [&](size_t i) -> HBITMAP {
    TBigBitmap* image = workspace.EntryImage(selected[i]);
    return image != nullptr ? image->GetHandle() : 0;
  };
  TBigBitmap* firstSelected = count > 0 ? workspace.EntryImage(selected[0]) : nullptr;
  // The caption is copied now because EntryCaption returns a pointer into the entry.
  const std::string firstCaption = count > 0 ? CopyText(workspace.EntryCaption(selected[0])) : std::string();

  bool success = false;
  TTexts texts;
  {
    TRunLibrary library(plugIn, path);
    // Unlike GrayProceed, a library that does not load ends the run quietly. A missing Init still
    // raises from CallInit.
    if (!library.Loaded()) return;
    if (!CallInit(library, host, workspace, path)) return;
    const bool windows = workspace.ImageWindowCount() > 0;
    if (windows) workspace.InvalidateActiveImage();

    std::unique_ptr<TBigBitmap> prepared;
    HBITMAP a = 0;
    // a stays 0 when there is no window, when the active image is 1-bit, or when
    // PrepareSpectralImage rejects it (4-bit or empty).
    if (kind == 1 || kind == 3) {
      TBigBitmap* active = workspace.ActiveImage();
      if (windows && active != nullptr && active->GetPixelFormat() != pf1bit) {
        prepared = PrepareSpectralImage(*active, &workspace);
        if (prepared) a = prepared->GetHandle();
      }
    }
    switch (kind) {
      case 1: {
        // Kind 1 gets the selected entry as its second image only when exactly one entry is
        // selected and it is square with a power-of-two side, or the plug-in's menu caption is
        // "Quantization".
        const bool takeEntry = count == 1 && firstSelected != nullptr &&
                               (IsSquarePowerOfTwo(*firstSelected) || plugIn.EntryCaption() == "Quantization");
        success = CallProceed<TPlugInProceedProc>(library, workspace, path, TeskExportProceed, a,
                                                  takeEntry ? handleOf(0) : HBITMAP{0});
        break;
      }
      case 3: {
        // Kind 3 gets entries only when exactly two are selected.
        const HBITMAP b = count == 2 ? handleOf(0) : 0;
        const HBITMAP c = count == 2 ? handleOf(1) : 0;
        success = CallProceed<TPlugInProceed3Proc>(library, workspace, path, TeskExportProceed3, a, b, c);
        CollectName1(library, workspace, path, texts);
        break;
      }
      case 5:
        // Kind 5 is called only with exactly four entries. Otherwise success stays false and no
        // result is taken.
        if (count == 4) {
          success = CallProceed<TPlugInProceed4Proc>(library, workspace, path, TeskExportProceed4, handleOf(0),
                                                     handleOf(1), handleOf(2), handleOf(3));
          CollectName1(library, workspace, path, texts);
        }
        break;
      case 2:
      case 4:
      case 6:
      case 7: {
        // One selected entry goes first, two go first and second, and any other count passes 0 for
        // both.
        HBITMAP first = count == 1 ? handleOf(0) : 0;
        HBITMAP second = 0;
        if (count == 2) {
          first = handleOf(0);
          second = handleOf(1);
        }
        success = CallProceed<TPlugInProceedProc>(library, workspace, path, TeskExportProceed, first, second);
        CollectName1(library, workspace, path, texts);
        break;
      }
      default:
        break;
    }
    // Frees the prepared copy, whose handle the plug-in received, after proceed returns and while
    // the library is still loaded.
    prepared.reset();
    if (windows) workspace.InvalidateActiveImage();
    CollectTexts(library, workspace, path, texts);
  }
  // A failed run ends here, and release frees whatever the slots hold.
  if (!success) return;

  // Read before the slots are moved out: an entry's icon index is 1 or 2 only when the other slot
  // was filled too, and 0 when it comes alone.
  const bool hadFirst = host.PlugInImage != nullptr;
  const bool hadSecond = host.PlugInSecondImage != nullptr;
  const bool oneSelected = count == 1;
  if (host.PlugInImage) {
    std::unique_ptr<TGSIImage> image = std::move(host.PlugInImage);
    const TPixelFormat format = image->GetPixelFormat();
    // Results of 16 or fewer bits per pixel become a window, brought back to the first selected
    // entry's logical size and bit mask.
    if (format == pf1bit || format == pf8bit || format == pf16bit) {
      // Back to the size of the entry it was computed from; without one (or
      // without a logical size) the result keeps its own.
      if (firstSelected != nullptr) {
        const TLogicalSize size = LogicalSizeOf(*firstSelected);
        if (size.Height > 0) image->SetHeight(size.Height);
        if (size.Width > 0) image->SetWidth(size.Width);
        image->SetBitMask(firstSelected->GetBitMask());
      }
      workspace.AddImageWindow(*image, texts.Name, false, texts.Comment);
      workspace.UpdateMenuItems();
    } else {
      PlaceSpectralResult(*image, kind, workspace, firstSelected);
      const std::string caption =
          (kind == 5 || kind == 7) && oneSelected ? firstCaption + " " + texts.Name : texts.Name;
      AddResultEntry(workspace, std::move(image), caption, hadSecond ? 1 : 0, texts.Comment, true);
    }
  }
  if (host.PlugInSecondImage) {
    std::unique_ptr<TGSIImage> image = std::move(host.PlugInSecondImage);
    PlaceSpectralResult(*image, kind, workspace, firstSelected);
    // The second result is named Name1. Kind 1 names it Name, and kinds 5 and 7 with one selection
    // prefix the entry's caption.
    std::string caption = texts.Name1;
    if (kind == 1) caption = texts.Name;
    if ((kind == 5 || kind == 7) && oneSelected) caption = firstCaption + " " + texts.Name1;
    AddResultEntry(workspace, std::move(image), caption, hadFirst ? 2 : 0, texts.Comment, true);
  }
  // Runs after every successful run, whichever slots were filled.
  workspace.ShowEntryNumberFirst();
}
