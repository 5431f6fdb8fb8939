/*
 * Table-driven tests for the menu rules. PlugInEnabled decides whether a plug-in's item is active:
 * ordinary plug-ins go by their support mask and the active format, and spectral plug-ins go by
 * their kind and the selected list entries. UpdatePlugInMenuItems passes that decision to each
 * plug-in's menu item. MainMenuState turns counts of windows and entries, the format, the zoom and
 * the selection into main-menu flags. Each case builds a fresh context or input, so no state
 * carries from one case to the next.
 */
#include "MenuRules.h"

#include "FakeWorkspace.h"

#include <gtest/gtest.h>

namespace {

// Spectral defaults to 0, which makes an ordinary plug-in. The caption goes into the second
// Location entry because the spectral rule reads it: "Quantization" loosens kind 1.
TPlugIn PlugIn(uint16_t support, uint8_t spectral = 0, uint8_t kind = 0, const char* caption = "Run...") {
  TPlugIn plugIn;
  plugIn.Location = {"Menu=1", std::string(caption) + "=1"};
  plugIn.Support = support;
  plugIn.Spectral = spectral;
  plugIn.SpectralNumber = kind;
  return plugIn;
}

}  // namespace

TEST(MenuRulesTest, OrdinaryPlugInsFollowTheirSupportBits) {
  struct Case {
    uint16_t support;
    int format;
    bool enabled;
  };
  // Each support mask is checked against several formats. For example, 235 is enabled with no
  // window, 32-bit or 24-bit, but not 4-bit. With mask 0xFFFF, format 15 passes while 16 and -1 do
  // not.
  const Case cases[] = {
      {235, 0, true},  {235, pf32bit, true}, {235, pf24bit, true}, {235, pf4bit, false},
      {104, 0, false}, {104, pf32bit, false}, {104, pf8bit, true},  {104, pf16bit, true},
      {107, pf1bit, true}, {0xFFFF, 15, true}, {0xFFFF, 16, false}, {0xFFFF, -1, false},
  };
  for (const Case& c : cases) {
    TMenuContext context;
    context.ActiveFormat = c.format;
    // Format 0 doubles as "no image window", so the {.., 0, ..} rows exercise the windowless path.
    context.HasImageWindow = c.format != 0;
    EXPECT_EQ(PlugInEnabled(PlugIn(c.support), context), c.enabled) << c.support << " with " << c.format;
  }
}

// Spectral plug-ins are judged by kind (SpectralNumber) against the active window and the selected
// entries, and never by Support.
TEST(MenuRulesTest, SpectralPlugInsFollowTheirKind) {
  // Square power-of-two spectra: a and b match, c differs in data format, d in
  // logical size; odd is 300 × 200 logical in a 512 × 512 store.
  auto a = MakeSpectrum(256, 256);
  auto b = MakeSpectrum(256, 256);
  auto c = MakeSpectrum(256, 256, 5);
  auto d = MakeSpectrum(128, 128);
  auto odd = MakeSpectrum(300, 200);
  // Only kind 6 uses this plain 8-bit image; it accepts any single entry.
  auto gray = MakeImage(pf8bit, 64, 64);
  auto rect = MakeSpectrum(64, 32, 3, false);  // stored 64 × 32

  struct Case {
    int kind;
    int format;  // 0: no image window
    std::vector<const TBigBitmap*> selected;
    bool enabled;
    const char* why;
    // Only one case overrides this default, to show that the caption changes the rule.
    const char* caption = "Run...";
  };
  // As asserted here: kind 1 takes an 8- or 16-bit window, or one entry that is square by stored
  // size. Kind 2 takes exactly two entries equal in format and size. Kind 3 needs a window, plus
  // any extra pair matching. Kind 4 needs two entries of equal format only. Kind 5 needs four
  // alike. Kind 7 takes one entry, or two matching. Kinds 0 and 8 are always off.
  const Case cases[] = {
      {1, pf8bit, {}, true, "8-bit window"},
      {1, pf16bit, {}, true, "16-bit window"},
      {1, pf24bit, {}, false, "24-bit window"},
      {1, 0, {a.get()}, true, "one square power-of-two entry"},
      {1, 0, {odd.get()}, true, "stored 512 × 512 is square"},
      {1, 0, {rect.get()}, false, "one entry that is not square"},
      {1, 0, {rect.get()}, true, "Quantization takes any one entry", "Quantization"},
      {1, 0, {a.get(), b.get()}, false, "two entries"},
      {2, 0, {a.get(), b.get()}, true, "two matching"},
      {2, 0, {a.get(), c.get()}, false, "data formats differ"},
      {2, 0, {a.get(), d.get()}, false, "sizes differ"},
      {2, 0, {a.get()}, false, "one entry"},
      {3, pf8bit, {}, true, "window alone"},
      {3, pf8bit, {a.get(), b.get()}, true, "window and two matching"},
      {3, pf8bit, {a.get(), d.get()}, false, "window and two not matching"},
      {3, pf8bit, {a.get()}, true, "one entry does not matter"},
      {3, 0, {a.get(), b.get()}, false, "no window"},
      {4, 0, {a.get(), d.get()}, true, "equal data format is enough"},
      {4, 0, {a.get(), c.get()}, false, "data formats differ"},
      {5, 0, {a.get(), b.get(), d.get(), a.get()}, false, "third differs in size"},
      {5, 0, {a.get(), b.get(), b.get(), a.get()}, true, "four alike"},
      {5, 0, {a.get(), b.get(), a.get()}, false, "three entries"},
      {6, 0, {gray.get()}, true, "one entry"},
      {6, 0, {}, false, "none"},
      {7, 0, {a.get()}, true, "one entry"},
      {7, 0, {a.get(), b.get()}, true, "two matching"},
      {7, 0, {a.get(), c.get()}, false, "two not matching"},
      {0, pf8bit, {a.get()}, false, "kind 0"},
      {8, pf8bit, {a.get()}, false, "kind 8"},
  };
  for (const Case& c : cases) {
    TMenuContext context;
    context.ActiveFormat = c.format;
    context.HasImageWindow = c.format != 0;
    // The pointers are borrowed from the unique_ptrs above, which outlive the loop.
    context.Selected = c.selected;
    // Support is ignored for spectral plug-ins.
    EXPECT_EQ(PlugInEnabled(PlugIn(0xFFFF, 1, static_cast<uint8_t>(c.kind), c.caption), context), c.enabled)
        << "kind " << c.kind << ": " << c.why;
  }
}

TEST(MenuRulesTest, UpdateSetsEveryMenuItem) {
  // Every TMenuItem member is stubbed, and only SetEnabled records anything, so the test sees
  // nothing but the enable call.
  struct TFlag : TMenuItem {
    std::string GetCaption() const override { return ""; }
    int Count() const override { return 0; }
    TMenuItem* Items(int) override { return nullptr; }
    TMenuItem* Add(const std::string&) override { return nullptr; }
    void Move(int, int) override {}
    int GetTag() const override { return 0; }
    void SetTag(int) override {}
    void SetOnClick(TClick) override {}
    void SetEnabled(bool enabled) override { Enabled = enabled; }
    bool Enabled = false;
  } gsi, gray;
  TPlugInList list;
  // Each list entry owns its TPlugIn. The menu items below are stack objects, and the pointers to
  // them stay valid through the update call.
  list.push_back({"a.so", std::make_unique<TPlugIn>(PlugIn(235))});
  list.push_back({"b.so", std::make_unique<TPlugIn>(PlugIn(104))});
  list[0].PlugIn->MenuItem = &gsi;
  list[1].PlugIn->MenuItem = &gray;
  // A default context matches the windowless rows of the first test, so 235 is enabled and 104 is
  // not.
  UpdatePlugInMenuItems(list, TMenuContext{});
  EXPECT_TRUE(gsi.Enabled);
  EXPECT_FALSE(gray.Enabled);
}

TEST(MainMenuStateTest, EnablingRuleOverWindowsAndFormats) {
  struct Case {
    // The field order must match the positional initialisers below: inputs first, then twelve
    // expected flags, then the expected checked zoom.
    int windows, selected, format, zoom;
    bool selectionShown;
    bool close, saveAs, windowCommands, split, merge, sixteen, colour, select, forceOff, deselect, view, cut;
    int checkedZoom;
  };
  // In every row CheckedZoom echoes the zoom index. ForceSelectOff holds only in the windowless
  // rows.
  const Case cases[] = {
      // No window: only list entries count.
      {0, 0, 6, 2, false, false, false, false, false, false, false, false, false, true, false, false, false, 2},
      {0, 1, 6, 2, false, true, true, false, false, false, false, false, false, true, false, false, false, 2},
      {0, 2, 6, 2, false, true, false, false, false, false, false, false, false, true, false, false, false, 2},
      // A 24-bit window at 100 % without a selection.
      {1, 0, pf24bit, 2, false, true, true, true, true, false, false, false, true, false, false, true, false, 2},
      // Two 8-bit windows are not enough to merge; three are.
      {2, 0, pf8bit, 2, false, true, true, true, false, false, false, true, true, false, false, true, false, 2},
      {3, 0, pf8bit, 4, true, true, true, true, false, true, false, true, false, false, true, false, true, 4},
      // 16-bit at 50 %: the two 16-bit buttons show; Select needs 100 %.
      {1, 0, pf16bit, 4, false, true, true, true, false, false, true, false, false, false, false, true, false, 4},
  };
  for (const Case& c : cases) {
    TMainMenuInput input;
    input.ImageWindows = c.windows;
    input.SelectedEntries = c.selected;
    input.ActiveFormat = c.format;
    // The active window follows the window count, so this table never has windows open without one
    // of them active. The next test covers that case.
    input.ActiveWindow = c.windows > 0;
    input.ActiveZoomIndex = c.zoom;
    input.ActiveSelectionShown = c.selectionShown;
    const TMainMenuState state = MainMenuState(input);
    // The trace labels every EXPECT below, so a failure names its row.
    SCOPED_TRACE(testing::Message() << c.windows << " windows, " << c.selected << " entries, format " << c.format);
    EXPECT_EQ(state.Close, c.close);
    EXPECT_EQ(state.SaveAs, c.saveAs);
    EXPECT_EQ(state.WindowCommands, c.windowCommands);
    EXPECT_EQ(state.SplitChannels, c.split);
    EXPECT_EQ(state.MergeChannels, c.merge);
    EXPECT_EQ(state.SixteenBitVisible, c.sixteen);
    EXPECT_EQ(state.ColorCustomization, c.colour);
    EXPECT_EQ(state.Select, c.select);
    EXPECT_EQ(state.ForceSelectOff, c.forceOff);
    EXPECT_EQ(state.Deselect, c.deselect);
    EXPECT_EQ(state.View, c.view);
    EXPECT_EQ(state.CutSelection, c.cut);
    EXPECT_EQ(state.CheckedZoom, c.checkedZoom);
  }
}

// Windows open, none of them active (all minimised, say): the format code 6
// then means "none", and the channel commands have nothing to work on.
TEST(MainMenuStateTest, ChannelsNeedAnActiveWindow) {
  // The first check runs before ActiveWindow is set, and the second after. The only change between
  // them is the active window, so that alone decides SplitChannels.
  TMainMenuInput input;
  input.ImageWindows = 2;
  input.ActiveFormat = 6;
  EXPECT_FALSE(MainMenuState(input).SplitChannels);
  input.ActiveWindow = true;
  EXPECT_TRUE(MainMenuState(input).SplitChannels);
}
