// Fuzzes the comma-text parser behind a plug-in's Location text, and the
// ordering and menu building that consume what it accepts.

#include "DllSup.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// An in-memory menu tree that BuildPlugInMenus can add to and reorder; each item owns its
// children, and tags, click handlers and enabling are ignored.
class TFuzzMenu : public TMenuItem {
 public:
  explicit TFuzzMenu(std::string caption = "") : Caption(std::move(caption)) {}
  std::string GetCaption() const override { return Caption; }
  int Count() const override { return static_cast<int>(Children.size()); }
  TMenuItem* Items(int index) override { return Children[static_cast<size_t>(index)].get(); }
  TMenuItem* Add(const std::string& caption) override {
    Children.push_back(std::make_unique<TFuzzMenu>(caption));
    return Children.back().get();
  }
  // `from` and `to` must be valid indices, and `to` counts positions after the removal: moving 0
  // to 2 in [A,B,C] gives [B,C,A].
  void Move(int from, int to) override {
    auto item = std::move(Children[static_cast<size_t>(from)]);
    Children.erase(Children.begin() + from);
    Children.insert(Children.begin() + to, std::move(item));
  }
  int GetTag() const override { return 0; }
  void SetTag(int) override {}
  void SetOnClick(TClick) override {}
  void SetEnabled(bool) override {}

  std::string Caption;
  std::vector<std::unique_ptr<TFuzzMenu>> Children;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The whole input, newlines included, also goes through the comma-text parser, and the result is
  // discarded.
  ParseCommaText(input);

  // Up to four Location texts separated by newlines, as four plug-ins.
  TPlugInList list;
  size_t start = 0;
  // `<=` lets a trailing empty text be parsed too: "a\n" gives "a" and then "", and an empty input
  // gives one empty text.
  while (start <= input.size() && list.size() < 4) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    // Only texts that ParseLocation accepts become plug-ins, so rejected lines do not count toward
    // the four.
    if (auto items = ParseLocation(input.substr(start, end - start))) {
      auto plugIn = std::make_unique<TPlugIn>();
      plugIn->Location = std::move(*items);
      list.push_back({"fuzz.so", std::move(plugIn)});
    }
    start = end + 1;
  }
  // BuildPlugInMenus receives the list in the order SortPlugIns leaves it.
  SortPlugIns(list);
  TFuzzMenu menu;
  for (const char* caption : {"&File", "&Edit", "&Window", "&Help"}) menu.Add(caption);
  BuildPlugInMenus(list, menu, nullptr, nullptr, nullptr);
  return 0;
}
