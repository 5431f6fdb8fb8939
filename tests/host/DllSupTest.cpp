/*
 * Exercises the plug-in support end to end: splitting comma text, parsing "caption=number"
 * locations, ordering plug-ins by those numbers, building menus from them, and scanning a folder
 * of libraries. TTestMenu is an in-memory menu tree that records tags, click handlers and child
 * order, so each test can read back where BuildPlugInMenus put things. Entry and FiveSystemPlugIns
 * make plug-in records straight from location lists, without any library. The scan tests copy
 * built test libraries into a scratch folder and use MappedFrom to check that no library is still
 * mapped afterwards.
 */
#include "DllSup.h"

#include "FakeWorkspace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

// A menu tree of plain objects.
class TTestMenu : public TMenuItem {
 public:
  // The default empty caption is used for the root menu that MainMenu builds.
  explicit TTestMenu(std::string caption = "") : Caption(std::move(caption)) {}
  std::string GetCaption() const override { return Caption; }
  int Count() const override { return static_cast<int>(Children.size()); }
  // at() makes an out-of-range index throw instead of reading past the vector.
  TMenuItem* Items(int index) override { return Children.at(static_cast<size_t>(index)).get(); }
  TMenuItem* Add(const std::string& caption) override {
    Children.push_back(std::make_unique<TTestMenu>(caption));
    return Children.back().get();
  }
  // The item is removed before it is inserted, so `to` counts positions in the shortened vector;
  // moving 4 to 2 in [A,B,C,D,E] gives [A,B,E,C,D]. Only the unique_ptr moves, so pointers already
  // returned by Add or Items stay valid.
  void Move(int from, int to) override {
    auto item = std::move(Children.at(static_cast<size_t>(from)));
    Children.erase(Children.begin() + from);
    Children.insert(Children.begin() + to, std::move(item));
  }
  int GetTag() const override { return Tag; }
  void SetTag(int tag) override { Tag = tag; }
  void SetOnClick(TClick handler) override { OnClick = std::move(handler); }
  void SetEnabled(bool enabled) override { Enabled = enabled; }

  // Only direct children, in their current order; the tests compare these lists against the
  // expected menu layout.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const auto& child : Children) captions.push_back(child->Caption);
    return captions;
  }
  // Returns the first child with this caption, or nullptr when there is none.
  TTestMenu* Child(const std::string& caption) {
    for (auto& child : Children)
      if (child->Caption == caption) return child.get();
    return nullptr;
  }
  // Does nothing when no handler was set, as an unwired menu item would.
  void Click() {
    if (OnClick) OnClick(*this);
  }

  std::string Caption;
  std::vector<std::unique_ptr<TTestMenu>> Children;
  // Stays -1 until SetTag is called; the menu tests expect each plug-in item's tag to be its index
  // in the list.
  int Tag = -1;
  TClick OnClick;
  bool Enabled = true;
};

// The braced return list is evaluated left to right, so EntryCaption is read before the plug-in is
// moved out of `plugIn`. The path is then "/modules/<caption>.so".
TPlugInEntry Entry(std::vector<std::string> location, uint8_t spectral = 0) {
  auto plugIn = std::make_unique<TPlugIn>();
  plugIn->Location = std::move(location);
  plugIn->Spectral = spectral;
  return {"/modules/" + plugIn->EntryCaption() + ".so", std::move(plugIn)};
}

// The five plug-ins of the system, in an order that needs sorting.
TPlugInList FiveSystemPlugIns() {
  TPlugInList list;
  list.push_back(Entry({"Restoration=12", "Image Restoration...(By RZQ)=0"}));
  list.push_back(Entry({"Geometry=6", "Pooling with step...=10"}));
  list.push_back(Entry({"Filtering=2", "Speckle Noise Reduction=100", "Gamma-MAP Filter...=6"}));
  list.push_back(Entry({"Global Equalization=5", "Statistical Analysis=4", "Standard Deviation of Two Images...=1"}));
  // Filtering appears twice with first numbers 2 and 0, so sorting must put Periodic Noise ahead
  // of Speckle Noise Reduction inside that menu.
  list.push_back(Entry({"Filtering=0", "Periodic Noise=100", "Fourier Spectrum Median=100"}));
  return list;
}

// The four fixed top-level menus; plug-in menus are expected between &Edit and &Window.
TTestMenu MainMenu() {
  TTestMenu menu;
  for (const char* caption : {"&File", "&Edit", "&Window", "&Help"}) menu.Add(caption);
  return menu;
}

// The first-level numbers sorted are Filtering 0/2, Global Equalization 5, Geometry 6 and
// Restoration 12, which gives this order between &Edit and &Window.
const std::vector<std::string> kSystemOrder = {"&File", "&Edit", "Filtering", "Global Equalization",
                                               "Geometry", "Restoration", "&Window", "&Help"};

}  // namespace

TEST(ParseCommaTextTest, SplitsLikeCommaText) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  };
  // Blanks and tabs around unquoted items are dropped, and blank-only text gives no items. A
  // closing quote ends an item even when no comma follows.
  const Case cases[] = {
      {R"("Filtering=2","Speckle Noise Reduction=100","Gamma-MAP Filter...=6")",
       {"Filtering=2", "Speckle Noise Reduction=100", "Gamma-MAP Filter...=6"}},
      {"a b,c", {"a", "b", "c"}},                 // a blank outside quotes separates
      {R"("say ""hi""=1")", {R"(say "hi"=1)"}},   // doubled quote inside quotes
      {"a,,b", {"a", "", "b"}},                   // empty item between two commas
      {"a,", {"a", ""}},                          // a trailing comma adds an empty item
      {" \t a \t , b ", {"a", "b"}},
      {"   ", {}},
      {"", {}},
      {R"("unterminated=1)", {"unterminated=1"}},  // runs to the end of the text
      {R"("a"b)", {"a", "b"}},
      {R"("a,b=1",c)", {"a,b=1", "c"}},
      {std::string("a=1\0b=2", 7), {"a=1"}},      // the text ends at NUL
      {"\xC3\xA9=1", {"\xC3\xA9=1"}},             // bytes above 127 are no blanks
  };
  // The streamed text names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(ParseCommaText(c.text), c.items) << c.text;
}

TEST(ParseLocationTest, AcceptsOnlyCaptionNumberItems) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // Accepted items are a caption, "=", an optional sign and digits only, and the number must fit
  // 32 bits. A blank after "=", a second "=", or two signs each reject the whole list.
  const Case cases[] = {
      {R"("Geometry=6","Pooling with step...=10")", true},
      {"=3", true},  // no caption, but a number: kept (it compares equal to all)
      {"A=-3,B=+7", true},
      {"", false},
      {"  ", false},
      {"A=1,B", false},  // an item without "="
      {"A", false},
      {"A=1.5", false},
      {"A=x", false},
      {"A=", false},
      {"A=1=2", false},
      {"A=+-1", false},
      {"A= 1", false},
      {"A=99999999999", false},  // outside the 32-bit range
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLocation(c.text).has_value(), c.accepted) << c.text;
  // The lowest 32-bit value is still in range.
  EXPECT_EQ(LocationNumber("A=-2147483648"), INT32_MIN);
  EXPECT_EQ(LocationNumber("Gamma-MAP Filter...=6"), 6);
}

TEST(ComparePlugInsTest, OrdersByNumbersLevelByLevel) {
  struct Case {
    std::vector<std::string> a, b;
    int expected;
    const char* why;
  };
  const Case cases[] = {
      {{"Filtering=0", "Periodic Noise=100"}, {"Filtering=2", "Speckle=100"}, -1, "first level decides"},
      {{"Z=0"}, {"A=5"}, -1, "numbers order across different menus"},
      {{"F=1", "B=3"}, {"F=1", "A=2"}, 1, "second level decides"},
      {{"A=1", "B=2"}, {"A=1"}, 0, "a prefix compares equal"},
      {{"A=1", "B=2"}, {"C=1", "D=2"}, 0, "equal numbers at every level"},
      {{"=3", "X=1"}, {"A=0"}, 0, "empty first caption equals everything"},
      {{"A=1", "A=5"}, {"X=1", "Y=3"}, -1, "second level uses the first A, 1, not 5"},
  };
  // Each pair is checked in both directions, so swapping the indices must negate the result.
  for (const Case& c : cases) {
    TPlugInList list;
    list.push_back(Entry(c.a));
    list.push_back(Entry(c.b));
    EXPECT_EQ(ComparePlugIns(list, 0, 1), c.expected) << c.why;
    EXPECT_EQ(ComparePlugIns(list, 1, 0), -c.expected) << c.why;
  }
  // A first item without "=" (possible only in lists not made by discovery).
  TPlugInList list;
  list.push_back(Entry({"NoNumber"}));
  list.push_back(Entry({"A=0"}));
  EXPECT_EQ(ComparePlugIns(list, 0, 1), 0);
  // An index past the end of the list gives 0 instead of throwing.
  EXPECT_EQ(ComparePlugIns(list, 0, 7), 0);  // out of range
}

// Sorting first, then building, must reproduce kSystemOrder. The step callback runs once per
// plug-in, here 5. No plug-in is spectral, so the spectral handler must never run.
TEST(BuildPlugInMenusTest, FiveSystemPlugInsGiveTheMenuOrder) {
  TPlugInList list = FiveSystemPlugIns();
  SortPlugIns(list);
  TTestMenu menu = MainMenu();
  int steps = 0;
  std::vector<int> grayClicks;
  BuildPlugInMenus(
      list, menu, [&] { ++steps; }, [](TMenuItem&) { FAIL() << "no plug-in is spectral"; },
      [&](TMenuItem& item) { grayClicks.push_back(item.GetTag()); });

  EXPECT_EQ(menu.Captions(), kSystemOrder);
  EXPECT_EQ(menu.Child("Filtering")->Captions(),
            (std::vector<std::string>{"Periodic Noise", "Speckle Noise Reduction"}));
  EXPECT_EQ(steps, 5);
  // Each plug-in is linked to a menu item tagged with its position in the sorted list and
  // captioned with its EntryCaption.
  for (size_t i = 0; i < list.size(); ++i) {
    ASSERT_NE(list[i].PlugIn->MenuItem, nullptr);
    EXPECT_EQ(list[i].PlugIn->MenuItem->GetTag(), static_cast<int>(i));
    EXPECT_EQ(list[i].PlugIn->MenuItem->GetCaption(), list[i].PlugIn->EntryCaption());
  }
  // list[3] is not spectral, so clicking it reaches the gray handler with tag 3.
  static_cast<TTestMenu*>(list[3].PlugIn->MenuItem)->Click();
  EXPECT_EQ(grayClicks, std::vector<int>{3});
}

// A one-item location becomes a leaf at top level, and "&Edit=2" reuses the existing &Edit menu.
// The two Spectrum/Editor entries share one item, and the later entry's tag and handler replace
// the earlier ones. A null step callback is accepted.
TEST(BuildPlugInMenusTest, PlacesPathsAndHandlers) {
  TPlugInList list;
  list.push_back(Entry({"Direct...=1"}));                      // one item: a top-level entry
  list.push_back(Entry({"&Edit=2", "Sharpen=1"}));             // inside the existing menu
  list.push_back(Entry({"Spectrum=3", "Editor...=1"}, 1));     // spectral
  list.push_back(Entry({"Spectrum=4", "Editor...=1"}));        // same path: overwrites
  TTestMenu menu = MainMenu();
  std::vector<std::string> clicks;
  BuildPlugInMenus(
      list, menu, nullptr, [&](TMenuItem& item) { clicks.push_back("spectral " + std::to_string(item.GetTag())); },
      [&](TMenuItem& item) { clicks.push_back("gray " + std::to_string(item.GetTag())); });

  EXPECT_EQ(menu.Captions(),
            (std::vector<std::string>{"&File", "&Edit", "Direct...", "Spectrum", "&Window", "&Help"}));
  TTestMenu* direct = menu.Child("Direct...");
  EXPECT_TRUE(direct->Children.empty());
  EXPECT_EQ(menu.Child("&Edit")->Captions(), std::vector<std::string>{"Sharpen"});
  EXPECT_EQ(menu.Child("Spectrum")->Captions(), std::vector<std::string>{"Editor..."});
  direct->Click();
  menu.Child("Spectrum")->Child("Editor...")->Click();
  // The Spectrum item reports gray 3, not spectral 2, because entry 3 overwrote entry 2's tag and
  // handler.
  EXPECT_EQ(clicks, (std::vector<std::string>{"gray 0", "gray 3"}));
  EXPECT_EQ(list[2].PlugIn->MenuItem, list[3].PlugIn->MenuItem);
}

// With two top-level "Tools" menus, the plug-in goes under the second one and no new menu is
// created, so &Help stays last. Null callbacks are accepted for every role.
TEST(BuildPlugInMenusTest, MatchesTheLastOfSeveralEqualCaptions) {
  TTestMenu menu = MainMenu();
  menu.Add("Tools");
  TTestMenu* second = static_cast<TTestMenu*>(menu.Add("Tools"));
  TPlugInList list;
  list.push_back(Entry({"Tools=1", "Run=1"}));
  BuildPlugInMenus(list, menu, nullptr, nullptr, nullptr);
  EXPECT_EQ(second->Captions(), std::vector<std::string>{"Run"});
  EXPECT_EQ(menu.Captions().back(), "&Help");
}

// Each test gets its own scratch folder.
class ScanPlugInsTest : public ::testing::Test {
 protected:
  TScratchFolder Folder;
};

TEST_F(ScanPlugInsTest, AcceptsSortsAndUnloads) {
  const std::vector<std::string> accepted = {"restoration", "pooling", "speckle_filter", "deviation",
                                             "median_filter", "spectral_kind3", "no_init"};
  const std::vector<std::string> rejected = {"no_support", "spectral_no_number", "no_location", "location_empty",
                                             "location_no_equals", "location_bad_number"};
  CopyTestPlugIns(Folder.Path, accepted);
  CopyTestPlugIns(Folder.Path, rejected);
  // junk.so has the library suffix but cannot load; readme.txt lacks it.
  std::ofstream(Folder.Path / "junk.so") << "not a library";
  std::ofstream(Folder.Path / "readme.txt") << "not a plug-in";

  std::vector<std::string> status;
  // The folder path is passed with a trailing slash.
  TPlugInList list = ScanPlugIns(Folder.Path.string() + "/", [&](const std::string& text) { status.push_back(text); });

  std::vector<std::string> files;
  for (const auto& entry : list) files.push_back(std::filesystem::path(entry.Path).filename().string());
  // Sorted by location numbers: median (Filtering=0), speckle (2), deviation (5), pooling (6),
  // restoration (12), then the two plug-ins that go into the Spectrum and Broken menus.
  EXPECT_EQ(files, (std::vector<std::string>{"test_median_filter.so", "test_speckle_filter.so", "test_deviation.so",
                                             "test_pooling.so", "test_restoration.so", "test_spectral_kind3.so",
                                             "test_no_init.so"}));
  // Every library file is announced, accepted or not; other files are not.
  EXPECT_EQ(status.size(), accepted.size() + rejected.size() + 1);
  // The test expects junk.so, which sorts before every "test_" name, to be announced first.
  EXPECT_EQ(status.front(), "Loading: junk.so");
  EXPECT_EQ(std::count(status.begin(), status.end(), "Loading: readme.txt"), 0);

  const TPlugIn& spectral = *list[5].PlugIn;
  EXPECT_EQ(spectral.Spectral, 1);
  EXPECT_EQ(spectral.SpectralNumber, 3);
  EXPECT_EQ(list[3].PlugIn->Support, 235);
  EXPECT_EQ(list[3].PlugIn->Location, (std::vector<std::string>{"Geometry=6", "Pooling with step...=10"}));
  EXPECT_EQ(list[0].PlugIn->SpectralNumber, 0);
  // Null handles, and no mapping left under the folder, show that each library is unloaded once
  // its data has been read.
  for (const auto& entry : list) EXPECT_EQ(entry.PlugIn->Handle, nullptr);
  EXPECT_FALSE(MappedFrom(Folder.Path));

  TTestMenu menu = MainMenu();
  BuildPlugInMenus(list, menu, nullptr, nullptr, nullptr);
  EXPECT_EQ(menu.Captions(), (std::vector<std::string>{"&File", "&Edit", "Filtering", "Global Equalization",
                                                       "Geometry", "Restoration", "Spectrum", "Broken", "&Window",
                                                       "&Help"}));
}

TEST_F(ScanPlugInsTest, MissingOrEmptyFolderGivesNoPlugIns) {
  int reports = 0;
  // A missing folder and an empty folder both give an empty list and no status text.
  EXPECT_TRUE(ScanPlugIns((Folder.Path / "absent").string(), [&](const std::string&) { ++reports; }).empty());
  EXPECT_TRUE(ScanPlugIns(Folder.Path.string(), [&](const std::string&) { ++reports; }).empty());
  EXPECT_EQ(reports, 0);
}

// LoadPlugIns takes the program folder with a trailing slash and fills the global PlugIns from its
// "modules" subfolder. The global list is cleared at the end so later tests start empty.
TEST_F(ScanPlugInsTest, LoadPlugInsLooksInModulesBesideTheProgram) {
  CopyTestPlugIns(Folder.Path / "modules", {"pooling"});
  LoadPlugIns(Folder.Path.string() + "/", nullptr);
  ASSERT_EQ(PlugIns.size(), 1u);
  EXPECT_EQ(PlugIns[0].Path, (Folder.Path / "modules" / "test_pooling.so").string());
  PlugIns.clear();
}

TEST_F(ScanPlugInsTest, MapsCheckSeesALoadedLibrary) {
  // The unloading checks above rely on this: a loaded plug-in shows up.
  CopyTestPlugIns(Folder.Path, {"pooling"});
  // This checks the check: MappedFrom must see a library while it is loaded and stop seeing it
  // once the library is freed.
  HMODULE module = TeskLoadLibrary((Folder.Path / "test_pooling.so").c_str(), nullptr, 0);
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(MappedFrom(Folder.Path));
  TeskFreeLibrary(module);
  EXPECT_FALSE(MappedFrom(Folder.Path));
}
