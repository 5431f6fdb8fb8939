#pragma once

// A workspace without windows for the tests of the plug-in machinery: image
// windows and list entries are plain records, and every call the machinery
// makes is counted or kept for the test to look at.

#include "Workspace.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct TFakeWindow {
  std::unique_ptr<TBigBitmap> Image;
  std::unique_ptr<TBigBitmap> BlackChannel;
  std::string Caption;
  std::string Comment;
  bool Saved = false;
  TRect Selection{};
  bool SelectionVisible = false;
  TRect Visible{};  // the part the window shows
  std::optional<TShownWindow> ValueWindow;  // how a 16-bit image is shown
  HWND Handle = 0;
};

class TFakeWorkspace : public TWorkspace {
 public:
  TFakeWorkspace();
  ~TFakeWorkspace() override;

  // Opens a window on a copy of `image` and makes it active.
  TFakeWindow& OpenWindow(const TBigBitmap& image, const std::string& caption = "window");
  // Adds a list entry owning `image` and selects it when `select`.
  int AddEntry(std::unique_ptr<TGSIImage> image, const std::string& caption, bool select);

  HWND AppHandle() const override { return App; }
  int ImageWindowCount() const override { return static_cast<int>(Windows.size()); }
  TBigBitmap* ActiveImage() override;
  const TBigBitmap* ActiveBlackChannel() override;
  TRect ActiveSelection() const override;
  std::optional<TShownWindow> ActiveValueWindow() const override {
    return Active >= 0 ? Windows[static_cast<size_t>(Active)]->ValueWindow : std::nullopt;
  }
  TRect ActiveVisibleRect() const override {
    return Active >= 0 ? Windows[static_cast<size_t>(Active)]->Visible : TRect{};
  }
  void InvalidateActiveImage() override { ++Invalidations; }
  HWND ActiveWindowHandle() const override;
  void AddImageWindow(const TBigBitmap& image, const std::string& caption, bool saved,
                      const std::string& comment) override;
  void AddCmykImageWindow(const TBigBitmap& image, const TBigBitmap* blackPlane, const std::string& caption,
                          const std::string& comment) override;
  void SetActiveSelection(const TRect& rect) override;
  int ListCount() const override { return static_cast<int>(Entries.size()); }
  std::vector<int> SelectedEntries() const override { return {Selected.begin(), Selected.end()}; }
  TBigBitmap* EntryImage(int index) override { return Entries.at(static_cast<size_t>(index))->Image.get(); }
  const char* EntryCaption(int index) const override {
    return Entries.at(static_cast<size_t>(index))->Caption.c_str();
  }
  void AddListEntry(TListEntry entry) override;
  void ShowEntryNumberFirst() override { ++NumberColumnMoves; }
  void UpdateMenuItems() override { ++MenuUpdates; }
  void ShowProgress(int maximum) override {
    ProgressMaximum = maximum;
    ProgressShown = true;
  }
  void StepProgress() override { ++ProgressSteps; }
  void HideProgress() override { ProgressShown = false; }
  void ShowError(const std::string& message) override { Errors.push_back(message); }

  std::vector<std::unique_ptr<TFakeWindow>> Windows;
  int Active = -1;
  std::vector<std::unique_ptr<TListEntry>> Entries;
  std::set<int> Selected;
  std::vector<std::string> Errors;
  // What the active window received as system commands.
  std::vector<uintptr_t> SystemCommands;
  int Invalidations = 0;
  int MenuUpdates = 0;
  int NumberColumnMoves = 0;
  int ProgressSteps = 0;
  int ProgressMaximum = 0;
  bool ProgressShown = false;

 private:
  static intptr_t ChildProc(void* context, HWND, uint32_t message, uintptr_t wParam, intptr_t lParam);
  HWND App = 0;
};

// A width × height image of `format` whose bytes follow (y * 3 + i) & 255.
std::unique_ptr<TBigBitmap> MakeImage(TPixelFormat format, int width, int height);
// A 32-bit GSI image of the given logical size and data format, its store
// padded to a power-of-two square unless `pad` is false.
std::unique_ptr<TGSIImage> MakeSpectrum(int width, int height, uint8_t dataFormat = 3, bool pad = true);

// True when a line of /proc/self/maps names a file under `folder`.
bool MappedFrom(const std::filesystem::path& folder);

// Copies the named test plug-ins ("probe", "pooling", …) into `folder`.
void CopyTestPlugIns(const std::filesystem::path& folder, const std::vector<std::string>& names);
// Path of a built test plug-in.
std::string TestPlugInPath(const std::string& name);
