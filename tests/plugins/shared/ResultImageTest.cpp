/*
 * Tests RequestResultImage and AskSelectionCorners against a fake host window that answers the
 * registered communication message. The fake host records every wParam it receives. It answers the
 * two selection commands from TopLeft and BottomRight, and answers any other command by making a
 * bitmap as Answer says. The tests check each TResultRequest outcome and its text, that nothing is
 * sent for oversized requests, and that rows written through the result reach the host's bitmap.
 */
#include "plugins/shared/ResultImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The host's side of the requests: makes the image asked for, or one that
// differs as the test says, and answers the selection it is given.
struct TFakeHost {
  // Fitting makes the requested image. Zero answers 0, NoSuchImage answers 0xFFFF, WiderImage adds
  // one column, and OtherFormat swaps pf8bit for pf24bit and anything else for pf8bit.
  enum TAnswer { Fitting, Zero, NoSuchImage, WiderImage, OtherFormat };
  TAnswer Answer = Fitting;
  intptr_t TopLeft = 0, BottomRight = 0;
  std::vector<uintptr_t> Commands;
  std::unique_ptr<TBigBitmap> Made;
  HWND Window = 0;
  uint32_t Message = TeskRegisterWindowMessage(CommunicationMessageName);

  TFakeHost() { Window = TeskCreateWindow(&Proc, this, nullptr); }
  ~TFakeHost() { TeskDestroyWindow(Window); }

  // Messages other than the registered one are answered with 0 and not recorded.
  static intptr_t Proc(void* context, HWND, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto& host = *static_cast<TFakeHost*>(context);
    if (message != host.Message) return 0;
    host.Commands.push_back(wParam);
    switch (CommandOf(wParam)) {
      case cmSelectionTopLeft: return host.TopLeft;
      case cmSelectionBottomRight: return host.BottomRight;
      default: return host.Create(wParam, lParam);
    }
  }

  intptr_t Create(uintptr_t wParam, intptr_t lParam) {
    if (Answer == Zero) return 0;
    if (Answer == NoSuchImage) return 0xFFFF;
    // The requested format comes from wParam's argument and the size from lParam. Made is kept in
    // the host so its pixels outlive the call.
    TPixelFormat format = TPixelFormat(ArgumentOf(wParam));
    if (Answer == OtherFormat) format = format == pf8bit ? pf24bit : pf8bit;
    Made = std::make_unique<TBigBitmap>();
    Made->SetPixelFormat(format);
    Made->SetWidth(WidthOf(lParam) + (Answer == WiderImage ? 1 : 0));
    Made->SetHeight(HeightOf(lParam));
    return static_cast<intptr_t>(Made->GetHandle());
  }
};

TEST(ResultImageTest, AsksForTheFormatAndSizeAndAttachesToTheHostsPixels) {
  struct TCase {
    TPixelFormat Format;
    uintptr_t WParam;
  };
  const TCase cases[] = {
      {pf8bit, CommunicationWParam(cmNewImage, pf8bit)},
      {pf16bit, CommunicationWParam(cmNewImage, pf16bit)},
      {pf24bit, CommunicationWParam(cmNewImage, pf24bit)},
  };
  for (const TCase& c : cases) {
    TFakeHost host;
    const TRequestedImage request = RequestResultImage(host.Window, c.Format, 30, 20);
    // A single cmNewImage carrying the format must be the only message sent.
    ASSERT_EQ(request.Outcome, TResultRequest::Made) << c.Format;
    EXPECT_EQ(host.Commands, std::vector<uintptr_t>{c.WParam});
    EXPECT_EQ(request.Image->GetPixelFormat(), c.Format);
    EXPECT_EQ(request.Image->GetWidth(), 30);
    EXPECT_EQ(request.Image->GetHeight(), 20);
    // Rows written through the result land in the host's image.
    request.Image->GetScanline(19)[0] = 77;
    EXPECT_EQ(host.Made->GetScanline(19)[0], 77);
  }
}

TEST(ResultImageTest, WhatTheHostGetsWrongGivesNoImage) {
  struct TCase {
    TFakeHost::TAnswer Answer;
    TResultRequest Outcome;
  };
  const TCase cases[] = {
      {TFakeHost::Zero, TResultRequest::NotMade},
      {TFakeHost::NoSuchImage, TResultRequest::NotMade},
      {TFakeHost::WiderImage, TResultRequest::OtherKind},
      {TFakeHost::OtherFormat, TResultRequest::OtherKind},
  };
  for (const TCase& c : cases) {
    TFakeHost host;
    host.Answer = c.Answer;
    const TRequestedImage request = RequestResultImage(host.Window, pf8bit, 30, 20);
    EXPECT_EQ(request.Outcome, c.Outcome) << c.Answer;
    EXPECT_EQ(request.Image, nullptr) << c.Answer;
    // All failures, whether nothing was made or something of the wrong kind, report the same text.
    EXPECT_EQ(ResultRequestText(request.Outcome), "The host did not make the result image.");
  }
}

TEST(ResultImageTest, SidesBeyondSixteenBitsAreNotAskedFor) {
  // 65536 does not fit in 16 bits, so the request is refused before any message reaches the host.
  // 65535 still succeeds.
  for (const auto& [width, height] : {std::pair{65536, 1}, std::pair{1, 65536}}) {
    TFakeHost host;
    const TRequestedImage request = RequestResultImage(host.Window, pf8bit, width, height);
    EXPECT_EQ(request.Outcome, TResultRequest::TooLarge);
    EXPECT_TRUE(host.Commands.empty());
  }
  EXPECT_EQ(ResultRequestText(TResultRequest::TooLarge),
            "The result image can not be made: its sides are limited to 65535 pixels.");
  TFakeHost host;
  EXPECT_EQ(RequestResultImage(host.Window, pf8bit, 65535, 1).Outcome, TResultRequest::Made);
}

TEST(ResultImageTest, SelectionCornersComeAsTheHostKeepsThem) {
  TFakeHost host;
  // Each corner is packed as y in the high 16 bits and x in the low 16: 0x00DC006E gives top 220
  // and left 110, and 0x0014000A gives bottom 20 and right 10. The corners are returned as kept,
  // not swapped into order.
  host.TopLeft = 0x00DC006E;
  host.BottomRight = 0x0014000A;
  const TSelectionCorners corners = AskSelectionCorners(host.Window);
  EXPECT_EQ(corners.Left, 110);
  EXPECT_EQ(corners.Top, 220);
  EXPECT_EQ(corners.Right, 10);
  EXPECT_EQ(corners.Bottom, 20);
  EXPECT_EQ(host.Commands,
            (std::vector<uintptr_t>{CommunicationWParam(cmSelectionTopLeft), CommunicationWParam(cmSelectionBottomRight)}));
  // With no host window the corners come back as zero.
  EXPECT_EQ(AskSelectionCorners(0).Right, 0);
}

}  // namespace
