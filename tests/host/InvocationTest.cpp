/*
 * Tests how GrayProceed and SpectrumProceed load a test plug-in library, hand it images from a
 * fake workspace, and turn what it sends back into image windows or list entries. Each run is
 * steered by a script in the TESK_PROBE_SCRIPT environment variable, and the calls reach a log
 * file named by TESK_PROBE_LOG, which the tests read back line by line. A test prepares the
 * workspace, the script and one plug-in list entry, runs a single proceed call, then checks the
 * log and the workspace. TearDown checks that no test-module library is left mapped and that the
 * host holds no result image. PrepareSpectralImage is also checked on its own for its mirroring
 * and mean fill.
 */
#include "Invocation.h"

#include "FakeWorkspace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Every test gets a new scratch folder, fake workspace, host and plug-in list, so windows, entries
// and log lines never carry over from one test to the next.
class InvocationTest : public ::testing::Test {
 protected:
  // The log lives in the scratch folder. The script is unset so that a script left from an earlier
  // test cannot steer a run that sets none.
  void SetUp() override {
    LogFile = (Folder.Path / "probe.log").string();
    setenv("TESK_PROBE_LOG", LogFile.c_str(), 1);
    unsetenv("TESK_PROBE_SCRIPT");
  }
  // Both variables are cleared first so that later tests in the process start without them. The
  // checks after that hold for every run, whether it passed or failed.
  void TearDown() override {
    unsetenv("TESK_PROBE_LOG");
    unsetenv("TESK_PROBE_SCRIPT");
    // No run leaves a plug-in library mapped, and no result behind.
    EXPECT_FALSE(MappedFrom(TESK_TEST_MODULES));
    EXPECT_EQ(Host.PlugInImage, nullptr);
    EXPECT_EQ(Host.PlugInSecondImage, nullptr);
  }

  // Commands are separated by semicolons. For example, "send 0 3 4 4;throw-name;comment kept" is
  // three commands.
  void Script(const std::string& script) { setenv("TESK_PROBE_SCRIPT", script.c_str(), 1); }

  // If no run has written the log yet, the stream fails to open and the list comes back empty, so
  // Logged then returns "".
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(LogFile);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The line of the log that starts with `verb`, or "".
  std::string Logged(const std::string& verb) const {
    for (const std::string& line : LogLines())
      if (line.rfind(verb + " ", 0) == 0) return line;
    return "";
  }

  // Builds one list entry pointing at the named test library. A kind of 0 marks the plug-in as not
  // spectral. The returned index is the tag that the proceed calls take.
  int Add(const std::string& name, uint8_t kind = 0, const std::string& caption = "Probe...") {
    auto plugIn = std::make_unique<TPlugIn>();
    plugIn->Location = {"Test=1", caption + "=1"};
    plugIn->Spectral = kind != 0 ? 1 : 0;
    plugIn->SpectralNumber = kind;
    List.push_back({TestPlugInPath(name), std::move(plugIn)});
    return static_cast<int>(List.size()) - 1;
  }
  // Each call adds a new entry, so the tag always names the plug-in just added, even after earlier
  // runs.
  void Gray(const std::string& name = "probe") { GrayProceed(Host, Workspace, List, Add(name)); }
  void Spectrum(uint8_t kind, const std::string& caption = "Probe...") {
    SpectrumProceed(Host, Workspace, List, Add("probe", kind, caption));
  }

  // Members are built in declaration order. Host is made from Workspace, so Workspace must come
  // before it.
  TScratchFolder Folder;
  std::string LogFile;
  TFakeWorkspace Workspace;
  TCommunication Host{Workspace};
  TPlugInList List;
};

// Every used byte of row y, byte i is (y + i) & 255: the probe's pattern.
void ExpectProbePattern(const TBigBitmap& image) {
  // The number of bytes a row really uses, rounded up to whole bytes. For 20 pixels at 8 bits this
  // is 20; for 30 pixels at 16 bits it is (480 + 7) / 8 = 60. Row padding past that is never
  // checked.
  const int used = (image.GetWidth() * image.Description().dsBmih.biBitCount + 7) / 8;
  for (int y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* row = image.GetScanline(y);
    for (int i = 0; i < used; ++i) ASSERT_EQ(row[i], static_cast<uint8_t>(y + i)) << "row " << y << " byte " << i;
  }
}

}  // namespace

// With no window open, the plug-in gets no source image (proceed logs zeros), and the single 8-bit
// result becomes a new window.
TEST_F(InvocationTest, GrayRunWithoutWindowOpensTheResult) {
  // TempDir and TempName are globals passed on to the plug-in's init. The init line must show this
  // folder and 41.
  TempDir = Folder.Path.string();
  TempName = 41;
  Script("send 0 3 20 10;name Result;comment made by the probe");
  Gray();
  // Clears the global so that later tests start without a temp folder.
  TempDir.clear();

  EXPECT_EQ(Logged("init"), "init " + std::to_string(Workspace.AppHandle()) + " " +
                                std::to_string(Host.MainWindow()) + " " + Folder.Path.string() + " 41");
  EXPECT_EQ(Logged("proceed"), "proceed 0 0 0 0");
  ASSERT_EQ(Workspace.Windows.size(), 1u);
  const TFakeWindow& window = *Workspace.Windows[0];
  EXPECT_EQ(window.Caption, "Result");
  EXPECT_EQ(window.Comment, "made by the probe");
  EXPECT_FALSE(window.Saved);
  EXPECT_FALSE(window.SelectionVisible);
  EXPECT_EQ(window.Image->GetWidth(), 20);
  EXPECT_EQ(window.Image->GetHeight(), 10);
  ExpectProbePattern(*window.Image);
  EXPECT_GE(Workspace.MenuUpdates, 1);
  EXPECT_TRUE(Workspace.Errors.empty());
}

// The active window's image handle must appear both as the first proceed argument and in the image
// line, together with its size and format.
TEST_F(InvocationTest, GrayRunPassesTheActiveImageAndKeepsItsSelectionAndMask) {
  auto source = MakeImage(pf16bit, 30, 20);
  source->SetBitMask(0x0FFF);
  TFakeWindow& active = Workspace.OpenWindow(*source);
  active.Selection = TRect{25, 15, 5, 6};
  Script("send 0 5 30 20");
  Gray();

  // The handle is read after the run from the workspace's first window, which is the active image
  // itself.
  const HBITMAP handle = Workspace.Windows[0]->Image->GetHandle();
  EXPECT_EQ(Logged("proceed"), "proceed " + std::to_string(handle) + " 0 0 0");
  EXPECT_EQ(Logged("image"), "image " + std::to_string(handle) + " 30x20 pf16bit");
  ASSERT_EQ(Workspace.Windows.size(), 2u);
  const TFakeWindow& result = *Workspace.Windows[1];
  EXPECT_EQ(result.Image->GetPixelFormat(), pf16bit);
  EXPECT_EQ(result.Image->GetBitMask(), 0x0FFFu);
  EXPECT_EQ(result.Selection.Left, 25);  // handed on as kept; the control orders it
  EXPECT_EQ(result.Selection.Bottom, 6);
  EXPECT_TRUE(result.SelectionVisible);
  // At least two invalidations are expected: one for the source window and one for the new result
  // window.
  EXPECT_GE(Workspace.Invalidations, 2);
}

// The result comes from a window captioned "cmyk" that has a black channel, so it gets " [CMYK]"
// after its caption and its own black plane.
TEST_F(InvocationTest, ColourResultOfACmykWindowCarriesTheBlackPlane) {
  Workspace.OpenWindow(*MakeImage(pf24bit, 8, 8), "cmyk").BlackChannel = MakeImage(pf8bit, 8, 8);
  Script("send 1 0 8 8;name Filtered");
  Gray();
  ASSERT_EQ(Workspace.Windows.size(), 2u);
  EXPECT_EQ(Workspace.Windows[1]->Caption, "Filtered [CMYK]");
  ASSERT_NE(Workspace.Windows[1]->BlackChannel, nullptr);
  EXPECT_EQ(Workspace.Windows[1]->Image->GetPixelFormat(), pf24bit);
}

// The existing entry means the two results land at positions 1 and 2. Their last sub-item is the
// position counted from 1.
TEST_F(InvocationTest, GsiResultsOfAnOrdinaryPlugInBecomeListEntries) {
  Workspace.AddEntry(MakeSpectrum(4, 4), "already there", false);
  Script("send 2 5 300 200;send 3 1 16 16;name First;name1 Second;comment both");
  Gray();

  EXPECT_TRUE(Workspace.Windows.empty());
  ASSERT_EQ(Workspace.Entries.size(), 3u);
  const TListEntry& first = *Workspace.Entries[1];
  EXPECT_EQ(first.Caption, "First");
  EXPECT_EQ(first.ImageIndex, 0);
  // The size text reads 200 x 300 for a result sent as 300 by 200: the height comes first, as in
  // the kind 6 test below.
  EXPECT_EQ(first.SubItems, (std::vector<std::string>{"200 x 300 x pf16bit", "both", "2"}));
  EXPECT_EQ(first.Image->GetComment(), "both");
  EXPECT_EQ(first.Image->Saved, 0);
  ExpectProbePattern(*first.Image);
  const TListEntry& second = *Workspace.Entries[2];
  EXPECT_EQ(second.Caption, "Second");
  // The second entry's size text knows no pf1bit.
  EXPECT_EQ(second.SubItems, (std::vector<std::string>{"16 x 16 x pf8bit", "both", "3"}));
}

// Without a name1 command, the second result falls back to the first name.
TEST_F(InvocationTest, SecondResultWithoutSecondNameTakesTheName) {
  Script("send 3 5 8 8;name Only");
  Gray();
  ASSERT_EQ(Workspace.Entries.size(), 1u);
  EXPECT_EQ(Workspace.Entries[0]->Caption, "Only");
  EXPECT_EQ(Workspace.Entries[0]->SubItems[0], "8 x 8 x pf16bit");
}

// Each case runs against the same fixture workspace. It must leave no window and no entry, release
// the library and the result images, and report exactly the listed number of errors.
TEST_F(InvocationTest, FailedOrEmptyRunsChangeNothing) {
  struct Case {
    const char* script;
    const char* plugIn;
    size_t errors;
  };
  const Case cases[] = {
      {"send 0 3 8 8;send 3 3 8 8;return 0", "probe", 0},  // Proceed said no
      {"return 1", "probe", 0},                            // true without results
      {"send 0 3 8 8;throw", "probe", 1},                  // Proceed raised
      {"", "throwing", 1},
  };
  // The errors are cleared for each case so that every count covers that case only.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Workspace.Errors.clear();
    Script(c.script);
    Gray(c.plugIn);
    EXPECT_TRUE(Workspace.Windows.empty());
    EXPECT_TRUE(Workspace.Entries.empty());
    EXPECT_EQ(Workspace.Errors.size(), c.errors);
    EXPECT_EQ(Host.PlugInImage, nullptr);
    EXPECT_FALSE(MappedFrom(TESK_TEST_MODULES));
  }
}

// The Name export raising an error is shown once. The comment is still read, and the window keeps
// an empty caption.
TEST_F(InvocationTest, ATextExportThatRaisesIsShownAndTheRunGoesOn) {
  Script("send 0 3 4 4;throw-name;comment kept");
  Gray();
  ASSERT_EQ(Workspace.Errors.size(), 1u);
  EXPECT_EQ(Workspace.Errors[0], "Name failed on purpose");
  ASSERT_EQ(Workspace.Windows.size(), 1u);
  EXPECT_EQ(Workspace.Windows[0]->Comment, "kept");
  EXPECT_EQ(Workspace.Windows[0]->Caption, "");
}

// Both a library without Init and a file that does not exist end in the same load error, and the
// plug-in's handle stays null.
TEST_F(InvocationTest, MissingInitOrLibraryRaisesPluginLoadError) {
  for (const std::string& path : {TestPlugInPath("no_init"), (Folder.Path / "gone.so").string()}) {
    List.clear();
    const int tag = Add("probe");
    // The path is swapped after Add, so the entry points at the broken library.
    List[0].Path = path;
    try {
      GrayProceed(Host, Workspace, List, tag);
      ADD_FAILURE() << "no error for " << path;
    } catch (const EPluginLoadError& error) {
      EXPECT_EQ(error.Message(), "Missing 'Init' function declaration in " + path + " plug-in");
    }
    EXPECT_EQ(List[0].PlugIn->Handle, nullptr);
  }
  // A spectral plug-in whose library went away does nothing.
  List[0].PlugIn->Spectral = 1;
  // List[0].Path still names the missing gone.so from the last loop pass. For a spectral run that
  // is no error, while a library without Init still throws.
  List[0].PlugIn->SpectralNumber = 6;
  EXPECT_NO_THROW(SpectrumProceed(Host, Workspace, List, 0));
  EXPECT_THROW(
      {
        List[0].Path = TestPlugInPath("no_init");
        SpectrumProceed(Host, Workspace, List, 0);
      },
      EPluginLoadError);
}

// A kind 1 run prepares the 300 × 200 8-bit active image into a 512 × 512 image before the call.
// Progress runs over the 200 rows and is hidden again afterwards. The new entry shows the source's
// logical size.
TEST_F(InvocationTest, SpectralKindOnePreparesTheActiveImage) {
  Workspace.OpenWindow(*MakeImage(pf8bit, 300, 200));
  Script("send 2 3 512 512;name Spectrum");
  Spectrum(1);

  const std::string image = Logged("image");
  EXPECT_NE(image.find(" 512x512 pf8bit"), std::string::npos) << image;
  EXPECT_NE(Logged("proceed").find(" 0 0 0"), std::string::npos);  // B = 0: nothing selected
  EXPECT_GT(Workspace.ProgressSteps, 0);
  EXPECT_EQ(Workspace.ProgressMaximum, 200);
  EXPECT_FALSE(Workspace.ProgressShown);
  ASSERT_EQ(Workspace.Entries.size(), 1u);
  const TListEntry& entry = *Workspace.Entries[0];
  EXPECT_EQ(entry.Caption, "Spectrum");
  EXPECT_EQ(entry.SubItems[0], "200 x 300 x pf8bit");  // logical size of the active image
  EXPECT_EQ(Workspace.NumberColumnMoves, 1);
}

// Each case uses its own workspace and host so handles do not mix, and the log is removed so that
// Logged sees only this run. "return 0" makes the plug-in decline, so only the arguments are
// checked.
TEST_F(InvocationTest, SpectralKindOneArguments) {
  struct Case {
    TPixelFormat active;  // pfDevice: no window
    std::vector<std::pair<int, int>> selected;
    const char* caption;
    bool preparedA;
    bool entryB;
  };
  // The two 64 × 32 cases differ only in caption: with "Quantization" a non-square entry is still
  // passed as B, with "Probe..." it is not. Two selected entries also give B = 0.
  const Case cases[] = {
      {pf8bit, {{64, 64}}, "Probe...", true, true},
      {pf1bit, {}, "Probe...", false, false},             // 1-bit images are not prepared
      {pfDevice, {{64, 32}}, "Probe...", false, false},   // not square
      {pfDevice, {{64, 32}}, "Quantization", false, true},
      {pfDevice, {{64, 64}, {64, 64}}, "Probe...", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    TFakeWorkspace workspace;
    TCommunication host(workspace);
    if (c.active != pfDevice) workspace.OpenWindow(*MakeImage(c.active, 40, 30));
    for (auto [w, h] : c.selected) workspace.AddEntry(MakeSpectrum(w, h, 3, false), "entry", true);
    std::remove(LogFile.c_str());
    Script("return 0");
    TPlugInList list;
    list.push_back({TestPlugInPath("probe"), std::make_unique<TPlugIn>()});
    list[0].PlugIn->Location = {"Spectrum=1", std::string(c.caption) + "=1"};
    list[0].PlugIn->Spectral = 1;
    list[0].PlugIn->SpectralNumber = 1;
    SpectrumProceed(host, workspace, list, 0);
    std::istringstream proceed(Logged("proceed"));
    std::string verb;
    HBITMAP a = 0, b = 0;
    // The logged handles are read as numbers: a is the prepared image, b the selected entry.
    proceed >> verb >> a >> b;
    EXPECT_EQ(verb, "proceed");
    EXPECT_EQ(a != 0, c.preparedA);
    if (c.entryB)
      EXPECT_EQ(b, workspace.EntryImage(0)->GetHandle());
    else
      EXPECT_EQ(b, 0u);
  }
}

// Kind 3 takes the selected entries "re" and "im" and skips the unselected one in between. Their
// handles end the proceed line, followed by a 0. The two results are added as entries 3 and 4.
TEST_F(InvocationTest, SpectralKindThreeTakesTwoEntriesAndMakesAPair) {
  Workspace.OpenWindow(*MakeImage(pf16bit, 64, 64));
  Workspace.AddEntry(MakeSpectrum(64, 64), "re", true);
  Workspace.AddEntry(MakeSpectrum(64, 64), "skip", false);
  Workspace.AddEntry(MakeSpectrum(64, 64), "im", true);
  Script("send 2 3 64 64;send 3 3 64 64;name Magnitude;name1 Phase");
  Spectrum(3);

  const std::string expected = " " + std::to_string(Workspace.EntryImage(0)->GetHandle()) + " " +
                               std::to_string(Workspace.EntryImage(2)->GetHandle()) + " 0";
  const std::string proceed = Logged("proceed");
  // Only the tail of the line is compared, because the argument before the pair is not checked
  // here.
  EXPECT_EQ(proceed.substr(proceed.size() - expected.size()), expected);
  ASSERT_EQ(Workspace.Entries.size(), 5u);
  EXPECT_EQ(Workspace.Entries[3]->Caption, "Magnitude");
  EXPECT_EQ(Workspace.Entries[3]->ImageIndex, 1);
  EXPECT_EQ(Workspace.Entries[4]->Caption, "Phase");
  EXPECT_EQ(Workspace.Entries[4]->ImageIndex, 2);
  EXPECT_EQ(Workspace.Entries[4]->SubItems[2], "5");
}

// Kind 5 needs four selected entries: with three the plug-in is never called and nothing is added.
TEST_F(InvocationTest, SpectralKindFiveNeedsFourEntries) {
  for (int i = 0; i < 3; ++i) Workspace.AddEntry(MakeSpectrum(32, 32), "e" + std::to_string(i), true);
  Script("send 2 3 32 32");
  Spectrum(5);
  EXPECT_EQ(Logged("proceed"), "");  // three selected: not called
  EXPECT_EQ(Workspace.Entries.size(), 3u);

  Workspace.AddEntry(MakeSpectrum(32, 32), "e3", true);
  Spectrum(5);
  std::string expected = "proceed";
  for (int i = 0; i < 4; ++i) expected += " " + std::to_string(Workspace.EntryImage(i)->GetHandle());
  EXPECT_EQ(Logged("proceed"), expected);
  ASSERT_EQ(Workspace.Entries.size(), 5u);
  // No name command was sent, so the result gets the caption "Probe Result".
  EXPECT_EQ(Workspace.Entries[4]->Caption, "Probe Result");
}

// The entry's logical size is 300 × 200, kept inside a 512 × 512 stored image. Three runs follow,
// and each one adds to the same workspace.
TEST_F(InvocationTest, SpectralResultsTakeSizeAndMaskFromTheSelectedEntry) {
  auto entry = MakeSpectrum(300, 200, 5);  // stored 512 × 512
  entry->SetBitMask(0x3FF);
  Workspace.AddEntry(std::move(entry), "spec", true);

  // Kind 7, one entry: caption "spec " + name; the logical size is taken where
  // the stored size agrees.
  Script("send 2 5 512 512;name Filtered");
  Spectrum(7);
  ASSERT_EQ(Workspace.Entries.size(), 2u);
  const TListEntry& kind7 = *Workspace.Entries[1];
  EXPECT_EQ(kind7.Caption, "spec Filtered");
  EXPECT_EQ(kind7.SubItems[0], "200 x 300 x pf16bit");
  EXPECT_EQ(kind7.Image->GetBitMask(), 0x3FFu);

  // Kind 6: back to the stored size of its logical size first.
  Script("send 2 5 300 200;name Inverse");
  Spectrum(6);
  ASSERT_EQ(Workspace.Entries.size(), 3u);
  const TListEntry& kind6 = *Workspace.Entries[2];
  EXPECT_EQ(kind6.Caption, "Inverse");
  EXPECT_EQ(kind6.Image->GetWidth(), 300);
  EXPECT_EQ(kind6.Image->GetHeight(), 200);
  // Results that come back at the logical size are flagged PadToPowerOfTwo.
  EXPECT_TRUE(kind6.Image->PadToPowerOfTwo);
  EXPECT_EQ(kind6.SubItems[0], "200 x 300 x pf16bit");

  // An 8-bit result opens a window at the entry's logical size.
  Script("send 0 3 512 512;name Picture");
  Spectrum(6);
  ASSERT_EQ(Workspace.Windows.size(), 1u);
  EXPECT_EQ(Workspace.Windows[0]->Caption, "Picture");
  EXPECT_EQ(Workspace.Windows[0]->Image->GetWidth(), 300);
  EXPECT_EQ(Workspace.Windows[0]->Image->GetHeight(), 200);
  EXPECT_EQ(Workspace.Windows[0]->Image->GetBitMask(), 0x3FFu);
  ExpectProbePattern(*Workspace.Windows[0]->Image);
}

// Kinds 2, 4, 6 and 7 pass the selected entries in order and fill the unused slots with 0, first
// with one selected entry, then with two.
TEST_F(InvocationTest, SpectralKindsTwoFourSixSevenArguments) {
  for (uint8_t kind : {2, 4, 6, 7}) {
    SCOPED_TRACE(int{kind});
    TFakeWorkspace workspace;
    TCommunication host(workspace);
    workspace.AddEntry(MakeSpectrum(16, 16), "a", true);
    std::remove(LogFile.c_str());
    Script("return 0");
    TPlugInList list;
    list.push_back({TestPlugInPath("probe"), std::make_unique<TPlugIn>()});
    list[0].PlugIn->Location = {"Spectrum=1", "Kind=1"};
    list[0].PlugIn->Spectral = 1;
    list[0].PlugIn->SpectralNumber = kind;
    SpectrumProceed(host, workspace, list, 0);
    EXPECT_EQ(Logged("proceed"), "proceed " + std::to_string(workspace.EntryImage(0)->GetHandle()) + " 0 0 0");
    workspace.AddEntry(MakeSpectrum(16, 16), "b", true);
    std::remove(LogFile.c_str());
    SpectrumProceed(host, workspace, list, 0);
    EXPECT_EQ(Logged("proceed"), "proceed " + std::to_string(workspace.EntryImage(0)->GetHandle()) + " " +
                                     std::to_string(workspace.EntryImage(1)->GetHandle()) + " 0 0");
  }
  // Kinds 0 and 8 are not handled, so neither run reaches proceed and the freshly removed log
  // stays empty.
  std::remove(LogFile.c_str());
  Spectrum(0);
  Spectrum(8);
  EXPECT_EQ(Logged("proceed"), "");
}

// Padding a 300 × 200 image to 512 × 512 mirrors it into the right and lower parts. Whatever the
// mirror does not cover is filled with the source mean, truncated to a byte.
TEST(PrepareSpectralImageTest, MirrorsAndFillsA300By200Image) {
  TFakeWorkspace workspace;
  auto source = MakeImage(pf8bit, 300, 200);
  long double sum = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) sum += source->GetScanline(y)[x];
  // The cast truncates the fraction of the mean, as the fill value is expected to do.
  const auto mean = static_cast<uint8_t>(sum / (300 * 200));

  std::unique_ptr<TBigBitmap> prepared = PrepareSpectralImage(*source, &workspace);
  ASSERT_NE(prepared, nullptr);
  ASSERT_EQ(prepared->GetWidth(), 512);
  ASSERT_EQ(prepared->GetHeight(), 512);
  // The source keeps its size, so the preparation works on a new image.
  EXPECT_EQ(source->GetWidth(), 300);  // the original is untouched
  for (int y = 0; y < 512; ++y) {
    const uint8_t* row = prepared->GetScanline(y);
    for (int x = 0; x < 512; ++x) {
      uint8_t expected = mean;
      if (y < 200 && x < 300) expected = source->GetScanline(y)[x];
      else if (y < 200 && x < 600) expected = source->GetScanline(y)[599 - x];  // 300 → 299 … 511 → 88
      else if (y < 400 && x < 300) expected = source->GetScanline(399 - y)[x];  // 200 → 199 … 399 → 0
      ASSERT_EQ(row[x], expected) << x << ", " << y;
    }
  }
  // A step per hundredth of the pixels and per hundredth of the rows, roughly.
  EXPECT_GE(workspace.ProgressSteps, 150);
  EXPECT_LE(workspace.ProgressSteps, 200);
  EXPECT_FALSE(workspace.ProgressShown);
}

// A 3 × 1 16-bit image becomes 4 × 4. Column 3 mirrors column 2, and row 1 mirrors row 0 in its
// first three columns. Everything else takes the mean (0x0100 + 0x0302 + 0x0504) / 3 = 0x0302.
TEST(PrepareSpectralImageTest, SixteenBitValuesAndSmallImages) {
  auto source = MakeImage(pf16bit, 3, 1);  // values 0x0100, 0x0302, 0x0504
  std::unique_ptr<TBigBitmap> prepared = PrepareSpectralImage(*source, nullptr);
  ASSERT_NE(prepared, nullptr);
  ASSERT_EQ(prepared->GetWidth(), 4);
  const auto* top = reinterpret_cast<const uint16_t*>(prepared->GetScanline(0));
  const auto* mirrored = reinterpret_cast<const uint16_t*>(prepared->GetScanline(1));
  const auto* filled = reinterpret_cast<const uint16_t*>(prepared->GetScanline(3));
  const uint16_t mean = (0x0100 + 0x0302 + 0x0504) / 3;
  EXPECT_EQ(top[3], 0x0504);  // column 3 mirrors column 2
  EXPECT_EQ(mirrored[0], 0x0100);
  EXPECT_EQ(mirrored[3], mean);
  EXPECT_EQ(filled[1], mean);

  // A 1 × 1 image still gets padded to 2 pixels wide. 1-bit, 4-bit and empty bitmaps are refused
  // with nullptr.
  auto one = MakeImage(pf8bit, 1, 1);
  ASSERT_NE(PrepareSpectralImage(*one, nullptr), nullptr);
  EXPECT_EQ(PrepareSpectralImage(*one, nullptr)->GetWidth(), 2);
  EXPECT_EQ(PrepareSpectralImage(*MakeImage(pf1bit, 8, 8), nullptr), nullptr);
  EXPECT_EQ(PrepareSpectralImage(*MakeImage(pf4bit, 8, 8), nullptr), nullptr);
  EXPECT_EQ(PrepareSpectralImage(TBigBitmap(), nullptr), nullptr);
}
