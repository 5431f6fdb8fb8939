#pragma once

// Plug-in discovery and menus. At start-up the host scans `modules/` beside the
// program for plug-in libraries, asks each the four describing questions
// (Location, Spectral, SpectralNumber, Support), keeps the accepted ones in one
// sorted list and unloads every library again at once. The main window then
// builds one menu entry per plug-in under the path the plug-in declares.

#include "platform/Library.h"

#include "Biggraphics/CommaText.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One level of a menu tree as the plug-in menus need it. The Qt main window
// implements it over its menu bar; tests implement it over plain objects.
class TMenuItem {
 public:
  using TClick = std::function<void(TMenuItem& sender)>;

  virtual ~TMenuItem() = default;
  virtual std::string GetCaption() const = 0;
  virtual int Count() const = 0;
  virtual TMenuItem* Items(int index) = 0;
  // Creates a child with `caption` at the end of this entry's children.
  virtual TMenuItem* Add(const std::string& caption) = 0;
  // Moves the child at `from` to position `to`, shifting those between.
  virtual void Move(int from, int to) = 0;
  virtual int GetTag() const = 0;
  virtual void SetTag(int tag) = 0;
  virtual void SetOnClick(TClick handler) = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

class TPlugIn {
 public:
  // Menu path, one "caption=number" item per level, top level first.
  std::vector<std::string> Location;
  // The library while it is loaded for discovery or a run, else null.
  HMODULE Handle = nullptr;
  uint8_t Spectral = 0;
  uint8_t SpectralNumber = 0;  // read only for spectral plug-ins
  uint16_t Support = 0;        // bit n: enabled for pixel-format code n
  TMenuItem* MenuItem = nullptr;  // the leaf entry that runs it (not owned)

  // Caption of level k (text before the first "="), and of the leaf entry.
  std::string Caption(size_t level) const;
  std::string EntryCaption() const;
};

struct TPlugInEntry {
  std::string Path;  // full path of the library file
  std::unique_ptr<TPlugIn> PlugIn;
};
using TPlugInList = std::vector<TPlugInEntry>;

// The accepted plug-ins of this run in sorted order; an entry's index is the
// plug-in's number (the Tag of its menu entry) until the program ends.
extern TPlugInList PlugIns;

// The number of a "caption=number" item: an optional sign and decimal digits
// in the 32-bit range, nothing else. Empty for anything else.
std::optional<int32_t> LocationNumber(std::string_view item);

// Parses a Location text into its items. Empty when the text yields no items,
// when an item has no "=", or when a number is not an integer: such a plug-in
// could be neither sorted nor placed in the menus, so discovery skips it.
std::optional<std::vector<std::string>> ParseLocation(std::string_view text);

using TStatusText = std::function<void(const std::string& text)>;

// Scans `modulesDir` for "*.so" files in name order, loads each for the four
// describing calls and unloads it, and returns the accepted plug-ins sorted by
// ComparePlugIns. Before each file the status text "Loading: " + file name is
// reported (may be empty). Files that do not load, lack a describing export or
// carry an unusable Location are skipped silently. A missing folder gives an
// empty list.
TPlugInList ScanPlugIns(const std::string& modulesDir, const TStatusText& statusText);

// Fills PlugIns from Dir + "modules/"; Dir is the program's folder with a
// trailing separator.
void LoadPlugIns(const std::string& dir, const TStatusText& statusText);

// The order of the plug-in list: -1 when entry a comes first, 1 when b does,
// 0 when they are equal. Levels are compared by number, each looked up by the
// first item of the same caption in the same list; a shorter path equal to the
// start of a longer one compares equal, as does everything against a path
// whose first item has no caption.
int ComparePlugIns(const TPlugInList& list, size_t a, size_t b);

// Sorts by ComparePlugIns. Insertion sort: it keeps equal entries in their
// order and stays in bounds although the ordering is not transitive.
void SortPlugIns(TPlugInList& list);

// Builds one entry per plug-in under `menu` (the main menu's top level), in
// list order, and then moves "&Window" and "&Help" to the end. `step` is
// called once per plug-in (may be empty). The leaf's Tag is the list index and
// its click handler OnSpectral or OnGray.
void BuildPlugInMenus(TPlugInList& list, TMenuItem& menu, const std::function<void()>& step,
                      const TMenuItem::TClick& onSpectral, const TMenuItem::TClick& onGray);
