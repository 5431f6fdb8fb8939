/*
 * Finds plug-ins and builds their menus. ScanPlugIns lists a folder's ".so" files in name order;
 * Describe loads each through TLoadedLibrary, reads Location, Spectral, SpectralNumber (only for
 * spectral plug-ins) and Support, and unloads it again. The accepted ones are sorted by
 * ComparePlugIns through an insertion sort, and LoadPlugIns stores them in the global PlugIns.
 * BuildPlugInMenus walks each Location, reusing or adding one menu entry per level, and tags the
 * leaf with the plug-in's list index, so the list order must not change once the menus exist.
 */
#include "DllSup.h"

#include "plugins/PluginContract.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

// Menu entries find their plug-in by index into this list.
TPlugInList PlugIns;

namespace {

// The caption of an item: the text before the first "=" (the whole item when
// there is none).
std::string_view CaptionOf(std::string_view item) { return item.substr(0, item.find('=')); }

// The text after the first "=", empty without one; "Filter=3" gives "3".
std::string_view ValueOf(std::string_view item) {
  const size_t equals = item.find('=');
  return equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
}

// The number paired with the first item of `caption` in `location`.
std::optional<int32_t> NumberOfCaption(const std::vector<std::string>& location, std::string_view caption) {
  for (const std::string& item : location) {
    // Items without "=" are passed over, since they carry no number.
    if (CaptionOf(item) == caption && item.find('=') != std::string::npos) return LocationNumber(item);
  }
  return std::nullopt;
}

// Unloads the library when the describing calls are done, also when one of
// them raises.
class TLoadedLibrary {
 public:
  explicit TLoadedLibrary(const std::string& path) : Module(TeskLoadLibrary(path.c_str(), nullptr, 0)) {}
  ~TLoadedLibrary() {
    if (Module != nullptr) TeskFreeLibrary(Module);
  }
  TLoadedLibrary(const TLoadedLibrary&) = delete;
  TLoadedLibrary& operator=(const TLoadedLibrary&) = delete;
  template <typename T>
  T Get(const char* name) const {
    return reinterpret_cast<T>(TeskGetProcAddress(Module, name));
  }
  HMODULE Module;
};

// Asks one library the describing questions; null when it is rejected.
std::unique_ptr<TPlugIn> Describe(const std::string& path) {
  TLoadedLibrary library(path);
  // A library that does not load is rejected.
  if (library.Module == nullptr) return nullptr;
  auto plugIn = std::make_unique<TPlugIn>();
  plugIn->Handle = library.Module;

  const auto location = library.Get<TPlugInTextProc>(TeskExportLocation);
  if (location == nullptr) return nullptr;
  const char* text = location();
  // A null Location text is parsed as empty, which ParseLocation rejects.
  std::optional<std::vector<std::string>> items = ParseLocation(text != nullptr ? text : "");
  if (!items) return nullptr;
  plugIn->Location = std::move(*items);

  const auto spectral = library.Get<TPlugInValueProc>(TeskExportSpectral);
  if (spectral == nullptr) return nullptr;
  // Only the low 8 bits of the answer are kept.
  plugIn->Spectral = static_cast<uint8_t>(spectral());
  // The SpectralNumber export is required only of spectral plug-ins; for the others it stays 0.
  if (plugIn->Spectral != 0) {
    const auto number = library.Get<TPlugInValueProc>(TeskExportSpectralNumber);
    if (number == nullptr) return nullptr;
    plugIn->SpectralNumber = static_cast<uint8_t>(number());
  }
  const auto support = library.Get<TPlugInValueProc>(TeskExportSupport);
  if (support == nullptr) return nullptr;
  plugIn->Support = static_cast<uint16_t>(support());
  // The handle is stale once the library goes; runs load it anew.
  plugIn->Handle = nullptr;
  return plugIn;
}

}  // namespace

std::string TPlugIn::Caption(size_t level) const {
  // A level past the path gives an empty caption.
  return level < Location.size() ? std::string(CaptionOf(Location[level])) : std::string();
}

// The leaf entry is the last item of the path.
std::string TPlugIn::EntryCaption() const { return Location.empty() ? std::string() : Caption(Location.size() - 1); }

std::optional<int32_t> LocationNumber(std::string_view item) {
  std::string_view value = ValueOf(item);
  if (item.find('=') == std::string_view::npos || value.empty()) return std::nullopt;
  // A leading "+" is removed because from_chars does not take one; "A=+12" gives 12, "A=-7" gives
  // -7, and "A=+" or "A=+-7" give nothing.
  if (value.front() == '+') {
    value.remove_prefix(1);
    if (value.empty() || value.front() == '-') return std::nullopt;
  }
  int32_t number = 0;
  const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // Trailing text, as in "A=12a", or a value outside 32 bits gives nothing.
  if (error != std::errc{} || rest != value.data() + value.size()) return std::nullopt;
  return number;
}

std::optional<std::vector<std::string>> ParseLocation(std::string_view text) {
  std::vector<std::string> items = ParseCommaText(text);
  // Every item must carry a number, or the whole Location is rejected.
  if (items.empty()) return std::nullopt;
  for (const std::string& item : items) {
    if (!LocationNumber(item)) return std::nullopt;
  }
  return items;
}

int ComparePlugIns(const TPlugInList& list, size_t a, size_t b) {
  if (a >= list.size() || b >= list.size()) return 0;
  const TPlugIn* first = list[a].PlugIn.get();
  const TPlugIn* second = list[b].PlugIn.get();
  if (first == nullptr || second == nullptr) return 0;
  // A path whose first item has no "=" or begins with "=" counts as lacking a caption.
  const auto captionMissing = [](const TPlugIn& p) {
    if (p.Location.empty()) return true;
    const size_t equals = p.Location[0].find('=');
    return equals == std::string::npos || equals == 0;
  };
  if (captionMissing(*first) || captionMissing(*second)) return 0;
  const size_t levels = std::min(first->Location.size(), second->Location.size());
  for (size_t k = 0; k < levels; ++k) {
    // Numbers are looked up by caption, so a repeated caption uses its first item: in
    // "A=1,B=5,A=9" the third level compares by 1, not 9.
    const std::optional<int32_t> x = NumberOfCaption(first->Location, CaptionOf(first->Location[k]));
    const std::optional<int32_t> y = NumberOfCaption(second->Location, CaptionOf(second->Location[k]));
    // Discovery admits only integer numbers; anything else cannot be ordered.
    if (!x || !y) return 0;
    if (*x < *y) return -1;
    if (*x > *y) return 1;
  }
  return 0;
}

void SortPlugIns(TPlugInList& list) {
  for (size_t i = 1; i < list.size(); ++i) {
    size_t j = i;
    // Adjacent swaps go on only while the new entry compares less, so equal entries keep name
    // order and the index never leaves the list.
    while (j > 0 && ComparePlugIns(list, j, j - 1) < 0) {
      std::swap(list[j], list[j - 1]);
      --j;
    }
  }
}

TPlugInList ScanPlugIns(const std::string& modulesDir, const TStatusText& statusText) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  // An error, such as a missing folder, ends the listing quietly with what was found.
  for (fs::directory_iterator it(modulesDir, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    // Only files whose extension is exactly ".so" count.
    if (path.extension() == ".so") files.push_back(path);
  }
  // Name order, so that plug-ins that compare equal keep one order from run to run.
  std::sort(files.begin(), files.end());

  TPlugInList list;
  for (const fs::path& file : files) {
    std::unique_ptr<TPlugIn> plugIn;
    try {
      plugIn = Describe(file.string());
    } catch (...) {
      // A describing export that fails makes the library unusable, like a
      // missing one.
      plugIn.reset();
    }
    if (plugIn) list.push_back({file.string(), std::move(plugIn)});
    // The status is reported for every file, accepted or not.
    if (statusText) statusText("Loading: " + file.filename().string());
  }
  SortPlugIns(list);
  return list;
}

void LoadPlugIns(const std::string& dir, const TStatusText& statusText) {
  // `dir` has to end in a separator, as the paths are simply joined.
  PlugIns = ScanPlugIns(dir + "modules/", statusText);
}

namespace {

// The child of `parent` captioned `caption`; the last of several wins.
TMenuItem* FindChild(TMenuItem& parent, const std::string& caption) {
  TMenuItem* found = nullptr;
  for (int i = 0; i < parent.Count(); ++i) {
    TMenuItem* child = parent.Items(i);
    // With two children of the same caption the later one is used, so new entries go under it.
    if (child != nullptr && child->GetCaption() == caption) found = child;
  }
  return found;
}

}  // namespace

void BuildPlugInMenus(TPlugInList& list, TMenuItem& menu, const std::function<void()>& step,
                      const TMenuItem::TClick& onSpectral, const TMenuItem::TClick& onGray) {
  for (size_t i = 0; i < list.size(); ++i) {
    TPlugIn* plugIn = list[i].PlugIn.get();
    if (plugIn == nullptr || plugIn->Location.empty()) continue;
    TMenuItem* item = &menu;
    for (size_t k = 0; k < plugIn->Location.size(); ++k) {
      const std::string caption = plugIn->Caption(k);
      TMenuItem* child = FindChild(*item, caption);
      // Levels already in the menu are shared; missing ones are added at the end.
      item = child != nullptr ? child : item->Add(caption);
    }
    item->SetTag(static_cast<int>(i));
    plugIn->MenuItem = item;
    // Spectral plug-ins get the spectral handler, all others the gray one.
    item->SetOnClick(plugIn->Spectral != 0 ? onSpectral : onGray);
    if (step) step();
  }
  // The count is taken once; moving entries does not change it.
  const int count = menu.Count();
  for (int i = 0; i < count; ++i) {
    // Window and Help are moved to the end, after the plug-in menus added above.
    if (menu.Items(i)->GetCaption() == "&Window") menu.Move(i, count - 1);
    if (menu.Items(i)->GetCaption() == "&Help") menu.Move(i, count - 1);
  }
}
