/*
 * Drives the host's registered "Communication" window message as a plug-in would and checks each
 * answer against the fake workspace. The fixture owns a TFakeWorkspace and a TCommunication built
 * over it, and Send packs a command and its argument into wParam and a width and height into
 * lParam. Create commands fill one of two image slots, PlugInImage or PlugInSecondImage, and
 * answer with the new image's handle. Query commands answer with packed corners, a packed display
 * window or a selected list entry's caption or data format, and other main-window messages go on
 * to DefaultProc.
 */
#include "Communication.h"

#include "FakeWorkspace.h"

#include "plugins/PluginContract.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class CommunicationTest : public ::testing::Test {
 protected:
  // Every request goes to the main window under the registered "Communication" message; the size
  // defaults to 0 x 0, which only the create commands read.
  intptr_t Send(uint16_t command, uint16_t argument = 0, uint16_t width = 0, uint16_t height = 0) {
    return TeskSendMessage(Host.MainWindow(), TeskRegisterWindowMessage("Communication"),
                           CommunicationWParam(command, argument), CommunicationSize(width, height));
  }

  // Declared before Host, so it is constructed first and the reference Host keeps is to a live
  // object.
  TFakeWorkspace Workspace;
  TCommunication Host{Workspace};
};

}  // namespace

TEST_F(CommunicationTest, CreateCommandsMakeTheRequestedImage) {
  // One create request and what it must leave in its slot.
  struct Case {
    uint16_t command;
    uint16_t argument;
    TPixelFormat format;
    int colours;       // colour-table entries
    int dataFormat;    // for GSI images, else -1
    bool second;
  };
  const Case cases[] = {
      {cmNewImage, pf8bit, pf8bit, 256, -1, false},
      {cmNewImage, pf16bit, pf16bit, 0, -1, false},
      {cmNewImage, pf24bit, pf24bit, 0, -1, false},  // like command 1
      {cmNewImage, pf1bit, pf1bit, 2, -1, false},    // like command 4
      {cmNewImage, pf4bit, pf8bit, 256, -1, false},  // unknown bytes fall back to 8-bit gray
      {cmNewImage, pf15bit, pf8bit, 256, -1, false},
      {cmNewImage, pf32bit, pf8bit, 256, -1, false},
      {cmNewImage, 0x0106, pf24bit, 0, -1, false},   // only the low byte counts
      {cmNewImage, 200, pf8bit, 256, -1, false},
      {cmNewColorImage, pf1bit, pf24bit, 0, -1, false},  // ignores the byte
      {cmNewGSIImage, 5, pf32bit, 0, 5, false},
      {cmNewGSIImage, 1, pf32bit, 0, 1, false},
      {cmNewGSIImage, 4, pf32bit, 0, 3, false},  // unknown data format: 3
      {cmNewSecondGSIImage, 5, pf32bit, 0, 5, true},
      {cmNewMonoImage, pf24bit, pf1bit, 2, -1, false},
  };
  // Each case frees both slots at its end, so no case sees an image left by the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.command << " argument " << c.argument);
    const intptr_t answer = Send(c.command, c.argument, 40, 30);
    // cmNewSecondGSIImage fills the second slot and every other command here fills the first.
    TGSIImage* image = (c.second ? Host.PlugInSecondImage : Host.PlugInImage).get();
    ASSERT_NE(image, nullptr);
    // The answer is the new image's handle, and the test also expects it to be positive and below
    // 65536.
    EXPECT_GT(answer, 0);
    EXPECT_LT(answer, 65536);
    EXPECT_EQ(static_cast<HBITMAP>(answer), image->GetHandle());
    EXPECT_EQ(image->GetPixelFormat(), c.format);
    EXPECT_EQ(static_cast<int>(image->ColorTable().size()), c.colours);
    // A two-entry table runs from black to white, checked on the red channel.
    if (c.colours == 2) {
      EXPECT_EQ(image->ColorTable()[0].rgbRed, 0);
      EXPECT_EQ(image->ColorTable()[1].rgbRed, 255);
    }
    // A 256-entry table is a gray ramp, so entry 77 holds 77.
    if (c.colours == 256) {
      EXPECT_EQ(image->ColorTable()[77].rgbGreen, 77);
    }
    // Only GSI images carry a data format and a logical size apart from their store: a 40 x 30
    // request is held in a 64 x 64 store.
    if (c.dataFormat >= 0) {
      EXPECT_EQ(image->DataFormat, c.dataFormat);
      // The logical size is the one asked for; the store is padded.
      EXPECT_EQ(image->LogicalWidth, 40);
      EXPECT_EQ(image->LogicalHeight, 30);
      EXPECT_EQ(image->GetWidth(), 64);
      EXPECT_EQ(image->GetHeight(), 64);
    } else {
      EXPECT_EQ(image->GetWidth(), 40);
      EXPECT_EQ(image->GetHeight(), 30);
    }
    Host.FreeSlots();
  }
  // No case may report an error through the workspace.
  EXPECT_TRUE(Workspace.Errors.empty());
}

// Calls the raw message so lParam can be given whole: 0x02000100 splits into a high half of 0x0200
// (512, the width) and a low half of 0x0100 (256, the height); command 0 with argument pf8bit
// creates an image here.
TEST_F(CommunicationTest, WidthIsTheHighHalfOfLParam) {
  const intptr_t answer = TeskSendMessage(Host.MainWindow(), Host.CommunicationMsg, CommunicationWParam(0, pf8bit),
                                          0x02000100);
  ASSERT_NE(answer, 0);
  EXPECT_EQ(Host.PlugInImage->GetWidth(), 512);
  EXPECT_EQ(Host.PlugInImage->GetHeight(), 256);
}

// A create in an occupied slot frees the image already there before making the new one.
TEST_F(CommunicationTest, ASecondCreateReplacesTheFirst) {
  const auto first = static_cast<HBITMAP>(Send(cmNewImage, pf8bit, 8, 8));
  const auto second = static_cast<HBITMAP>(Send(cmNewImage, pf8bit, 16, 16));
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  TDIBSection section;
  EXPECT_FALSE(TeskGetSection(first, &section));  // the first image is gone
  EXPECT_EQ(Host.PlugInImage->GetWidth(), 16);
  // Command 3 fills the other slot and leaves this one alone.
  Send(cmNewSecondGSIImage, 3, 8, 8);
  EXPECT_EQ(Host.PlugInImage->GetHandle(), second);
  ASSERT_NE(Host.PlugInSecondImage, nullptr);
}

// Pointing TempDir at a missing folder makes the pixel store impossible to open. TempDir is
// restored straight after the call, before any ASSERT can leave the test early with the global
// still changed.
TEST_F(CommunicationTest, AFailedCreateIsShownAndAnsweredWithZero) {
  const std::string saved = TempDir;
  TempDir = "/nonexistent/tesk-folder";
  const intptr_t answer = Send(cmNewImage, pf8bit, 16, 16);
  TempDir = saved;
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Host.PlugInImage, nullptr);
  ASSERT_EQ(Workspace.Errors.size(), 1u);
  EXPECT_NE(Workspace.Errors[0].find("Failed to open"), std::string::npos) << Workspace.Errors[0];
}

// Each corner is packed as y in the high 16 bits and x in the low 16 bits. For {10, 20, 110, 220}
// the top-left is 0x0014000A (20, 10) and the bottom-right is 0x00DC006E (220, 110). For {-1,
// 70000}, -1 becomes 0xFFFF and 70000 becomes 70000 - 65536 = 4464.
TEST_F(CommunicationTest, SelectionCorners) {
  EXPECT_EQ(Send(cmSelectionTopLeft), 0);  // no active window
  EXPECT_EQ(Send(cmSelectionBottomRight), 0);
  Workspace.OpenWindow(*MakeImage(pf8bit, 300, 300)).Selection = TRect{10, 20, 110, 220};
  EXPECT_EQ(Send(cmSelectionTopLeft), 0x0014000A);
  EXPECT_EQ(Send(cmSelectionBottomRight), 0x00DC006E);
  // Not normalised, and cut to 16 bits each.
  Workspace.Windows[0]->Selection = TRect{-1, 70000, 5, 6};
  EXPECT_EQ(Send(cmSelectionTopLeft), (intptr_t{70000 & 0xFFFF} << 16) | 0xFFFF);
}

TEST_F(CommunicationTest, VisibleCorners) {
  EXPECT_EQ(Send(cmVisibleTopLeft), 0);  // no active window
  EXPECT_EQ(Send(cmVisibleBottomRight), 0);
  Workspace.OpenWindow(*MakeImage(pf8bit, 300, 300)).Visible = TRect{10, 20, 110, 220};
  EXPECT_EQ(Send(cmVisibleTopLeft), 0x0014000A);
  EXPECT_EQ(Send(cmVisibleBottomRight), 0x00DC006E);
}

// A 16-bit window answers 0 until a value window is set on it. Each case's answer must decode back
// to that value window's centre and width, and the boolean picks kind 2 over kind 1.
TEST_F(CommunicationTest, DisplayWindowOfTheActiveImage) {
  EXPECT_EQ(Send(cmDisplayWindow), 0);  // no active window
  TFakeWindow& window = Workspace.OpenWindow(*MakeImage(pf16bit, 8, 8));
  EXPECT_EQ(Send(cmDisplayWindow), 0);  // shown by its bit mask
  struct {
    TShownWindow Shown;
    int Centre, Width, Kind;
  } const cases[] = {
      {{2047, 4095, false}, 2047, 4095, 1},
      {{65535, 65535, true}, 65535, 65535, 2},
      {{0, 0, false}, 0, 0, 1},  // a flat image's full range: still a window
  };
  for (const auto& c : cases) {
    window.ValueWindow = c.Shown;
    const intptr_t answer = Send(cmDisplayWindow);
    EXPECT_TRUE(IsValueWindow(answer));
    EXPECT_EQ(WindowCentreOf(answer), c.Centre);
    EXPECT_EQ(WindowWidthOf(answer), c.Width);
    EXPECT_EQ(WindowKindOf(answer), c.Kind);
  }
}

// Entries count through the selected ones only, so entry 2 is the third one added. Argument 0 asks
// for the caption pointer and argument 1 for the image's data format, here 1 and 5 as given to
// MakeSpectrum.
TEST_F(CommunicationTest, SelectedListEntries) {
  Workspace.AddEntry(MakeSpectrum(16, 16, 1), "first", true);
  Workspace.AddEntry(MakeSpectrum(16, 16, 3), "not selected", false);
  Workspace.AddEntry(MakeSpectrum(16, 16, 5), "second", true);

  const auto* caption = reinterpret_cast<const char*>(Send(cmSelectedEntry1, 0));
  ASSERT_NE(caption, nullptr);
  EXPECT_STREQ(caption, "first");
  EXPECT_EQ(caption, Workspace.EntryCaption(0));  // the host's own text, not a copy
  EXPECT_EQ(Send(cmSelectedEntry1, 1), 1);
  EXPECT_EQ(Send(cmSelectedEntry2, 1), 5);
  EXPECT_STREQ(reinterpret_cast<const char*>(Send(cmSelectedEntry2, 0)), "second");
  EXPECT_EQ(Send(cmSelectedEntry3, 0), 0);  // only two are selected
  EXPECT_EQ(Send(cmSelectedEntry4, 1), 0);

  // An entry whose image is no GSI image has no data format.
  TListEntry plain;
  plain.Caption = "plain";
  Workspace.AddListEntry(std::move(plain));
  Workspace.Entries.back()->Image.reset();
  // Index 3 is the fourth entry added, the one whose image was reset just above.
  Workspace.Selected = {3};
  EXPECT_EQ(Send(cmSelectedEntry1, 1), 0);
}

// Unused command numbers answer 0 and create nothing, even with an active window, a selected entry
// and a size given.
TEST_F(CommunicationTest, UnassignedCommandsAnswerZero) {
  Workspace.OpenWindow(*MakeImage(pf8bit, 4, 4));
  Workspace.AddEntry(MakeSpectrum(4, 4), "entry", true);
  for (uint16_t command : {7, 8, 9, 14, 200, 0xFFFF}) EXPECT_EQ(Send(command, 1, 10, 10), 0) << command;
  EXPECT_EQ(Host.PlugInImage, nullptr);
}

// DefaultProc records everything passed on and answers 7, so the test can tell which messages stop
// in the host and which go on.
TEST_F(CommunicationTest, OtherMessagesOfTheMainWindow) {
  std::vector<uint32_t> passedOn;
  Host.DefaultProc = [&](uint32_t message, uintptr_t, intptr_t) -> intptr_t {
    passedOn.push_back(message);
    return 7;
  };
  // Communication requests stop here.
  Send(cmSelectionTopLeft);
  EXPECT_TRUE(passedOn.empty());

  EXPECT_FALSE(Host.ClosingAll);
  // SC_CLOSE sets ClosingAll and still goes on to DefaultProc, whose 7 is the answer.
  EXPECT_EQ(TeskSendMessage(Host.MainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0), 7);
  EXPECT_TRUE(Host.ClosingAll);

  // System-menu commands of 16-bit windows reach the active window only.
  TeskSendMessage(Host.MainWindow(), WM_COMMAND, SystemMenuSetBits, 0);
  EXPECT_TRUE(Workspace.SystemCommands.empty());
  Workspace.OpenWindow(*MakeImage(pf16bit, 4, 4));
  TeskSendMessage(Host.MainWindow(), WM_COMMAND, SystemMenuSetBits, 0);
  TeskSendMessage(Host.MainWindow(), WM_COMMAND, SystemMenuSet8bit, 0);
  TeskSendMessage(Host.MainWindow(), WM_COMMAND, 1027, 0);
  EXPECT_EQ(Workspace.SystemCommands, (std::vector<uintptr_t>{SystemMenuSetBits, SystemMenuSet8bit}));
  // Every WM_COMMAND goes on to DefaultProc, whether or not a window took it, so four follow the
  // one WM_SYSCOMMAND.
  EXPECT_EQ(passedOn, (std::vector<uint32_t>{WM_SYSCOMMAND, WM_COMMAND, WM_COMMAND, WM_COMMAND, WM_COMMAND}));
}

// A zero width or a zero height makes each create command answer 0.
TEST_F(CommunicationTest, AnEmptySizeMakesNoImageToWriteInto) {
  for (uint16_t command : {cmNewImage, cmNewColorImage, cmNewGSIImage, cmNewMonoImage}) {
    EXPECT_EQ(Send(command, pf8bit, 0, 10), 0) << command;
    EXPECT_EQ(Send(command, pf8bit, 10, 0), 0) << command;
  }
}
