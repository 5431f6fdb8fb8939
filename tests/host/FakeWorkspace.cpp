/*
 * Implements the window-less workspace the plug-in tests drive, plus helpers that make test images
 * and test plug-in files. Image windows are records in Windows, and each has a real handle whose
 * procedure records system commands. Active indexes Windows, with -1 meaning no window, and every
 * "active" query returns an empty value in that case. The helpers build filled bitmaps and GSI
 * images, find mapped files under a folder, and copy built test plug-ins.
 */
#include "FakeWorkspace.h"

#include "Communication.h"

#include <fstream>

TFakeWorkspace::TFakeWorkspace() {
  // The application window ignores every message and returns 0.
  App = TeskCreateWindow([](void*, HWND, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; }, nullptr, nullptr);
}

TFakeWorkspace::~TFakeWorkspace() {
  // Child window handles are destroyed before the application window.
  for (auto& window : Windows) TeskDestroyWindow(window->Handle);
  TeskDestroyWindow(App);
}

// `context` is the workspace passed to TeskCreateWindow in AddImageWindow. Only the wParam of
// WM_SYSCOMMAND is kept, and every message returns 0.
intptr_t TFakeWorkspace::ChildProc(void* context, HWND, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == WM_SYSCOMMAND) static_cast<TFakeWorkspace*>(context)->SystemCommands.push_back(wParam);
  return 0;
}

TFakeWindow& TFakeWorkspace::OpenWindow(const TBigBitmap& image, const std::string& caption) {
  AddImageWindow(image, caption, true, "");
  // Windows holds unique_ptrs, so the returned reference stays valid when the vector grows.
  return *Windows.back();
}

int TFakeWorkspace::AddEntry(std::unique_ptr<TGSIImage> image, const std::string& caption, bool select) {
  TListEntry entry;
  entry.Caption = caption;
  entry.Image = std::move(image);
  AddListEntry(std::move(entry));
  // The new entry is the last one, so its index is the count minus one. Selected is a set, so
  // SelectedEntries comes out in ascending order.
  const int index = ListCount() - 1;
  if (select) Selected.insert(index);
  return index;
}

TBigBitmap* TFakeWorkspace::ActiveImage() {
  return Active >= 0 ? Windows[static_cast<size_t>(Active)]->Image.get() : nullptr;
}

const TBigBitmap* TFakeWorkspace::ActiveBlackChannel() {
  return Active >= 0 ? Windows[static_cast<size_t>(Active)]->BlackChannel.get() : nullptr;
}

TRect TFakeWorkspace::ActiveSelection() const {
  return Active >= 0 ? Windows[static_cast<size_t>(Active)]->Selection : TRect{};
}

HWND TFakeWorkspace::ActiveWindowHandle() const {
  return Active >= 0 ? Windows[static_cast<size_t>(Active)]->Handle : 0;
}

void TFakeWorkspace::AddImageWindow(const TBigBitmap& image, const std::string& caption, bool saved,
                                    const std::string& comment) {
  auto window = std::make_unique<TFakeWindow>();
  window->Image = std::make_unique<TBigBitmap>();
  // The window gets its own copy, so the caller's bitmap can change or go away afterwards.
  window->Image->Assign(&image);
  window->Caption = caption;
  window->Saved = saved;
  window->Comment = comment;
  window->Handle = TeskCreateWindow(&ChildProc, this, nullptr);
  Windows.push_back(std::move(window));
  // The newest window always becomes the active one.
  Active = static_cast<int>(Windows.size()) - 1;
}

void TFakeWorkspace::AddCmykImageWindow(const TBigBitmap& image, const TBigBitmap* blackPlane,
                                        const std::string& caption, const std::string& comment) {
  AddImageWindow(image, caption, false, comment);
  if (blackPlane != nullptr) {
    Windows.back()->BlackChannel = std::make_unique<TBigBitmap>();
    Windows.back()->BlackChannel->Assign(blackPlane);
    // The caption gets " [CMYK]" only when there is a black plane.
    Windows.back()->Caption += " [CMYK]";
  }
}

void TFakeWorkspace::SetActiveSelection(const TRect& rect) {
  if (Active < 0) return;
  TFakeWindow& window = *Windows[static_cast<size_t>(Active)];
  window.Selection = rect;
  // A selection with zero width or height is stored but marked not visible.
  window.SelectionVisible = rect.Right != rect.Left && rect.Bottom != rect.Top;
}

void TFakeWorkspace::AddListEntry(TListEntry entry) {
  Entries.push_back(std::make_unique<TListEntry>(std::move(entry)));
}

std::unique_ptr<TBigBitmap> MakeImage(TPixelFormat format, int width, int height) {
  auto image = std::make_unique<TBigBitmap>();
  image->SetPixelFormat(format);
  image->SetWidth(width);
  image->SetHeight(height);
  const int bits = image->Description().dsBmih.biBitCount;
  // Bytes in use per row are rounded up: 10 pixels at 1 bit give 2 bytes, and 3 pixels at 24 bits
  // give 9. Padding bytes after them are left as they are.
  const int used = (width * bits + 7) / 8;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image->GetScanline(y);
    // The cast wraps the value to 0–255.
    for (int i = 0; i < used; ++i) row[i] = static_cast<uint8_t>(y * 3 + i);
  }
  return image;
}

std::unique_ptr<TGSIImage> MakeSpectrum(int width, int height, uint8_t dataFormat, bool pad) {
  auto image = std::make_unique<TGSIImage>();
  image->PadToPowerOfTwo = pad;
  image->SetPixelFormat(pf32bit);
  image->DataFormat = dataFormat;
  image->SetWidth(width);
  image->SetHeight(height);
  // The logical size is kept separately from the allocated size and is stored as 16 bits.
  image->LogicalWidth = static_cast<uint16_t>(width);
  image->LogicalHeight = static_cast<uint16_t>(height);
  image->PadToPowerOfTwo = true;
  return image;
}

bool MappedFrom(const std::filesystem::path& folder) {
  // Maps lists resolved paths, so the folder is resolved too. The trailing "/" keeps "/tmp/ab"
  // from matching the folder "/tmp/a".
  const std::string prefix = std::filesystem::weakly_canonical(folder).string() + "/";
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(prefix) != std::string::npos) return true;
  return false;
}

std::string TestPlugInPath(const std::string& name) {
  // For example, "pooling" gives <TESK_TEST_MODULES>/test_pooling.so.
  return std::string(TESK_TEST_MODULES) + "/test_" + name + ".so";
}

void CopyTestPlugIns(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  // Missing parent folders are created, and existing copies are overwritten so repeated calls
  // succeed.
  std::filesystem::create_directories(folder);
  for (const std::string& name : names)
    std::filesystem::copy_file(TestPlugInPath(name), folder / ("test_" + name + ".so"),
                               std::filesystem::copy_options::overwrite_existing);
}
