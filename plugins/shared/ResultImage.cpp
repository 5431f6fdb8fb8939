/*
 * Each host request is one registered "Communication" message sent to the main window, with the
 * command and its argument packed into the wparam and a size in the lparam. RequestResultImage
 * turns the host's answer into an attached bitmap and sorts each failure into an outcome. The
 * corner and display queries hand back the answers unpacked.
 */
#include "ResultImage.h"

#include <exception>

namespace {

intptr_t Send(HWND mainWindow, uint16_t command, uint16_t argument, intptr_t size) {
  return TeskSendMessage(mainWindow, TeskRegisterWindowMessage(CommunicationMessageName),
                         CommunicationWParam(command, argument), size);
}

}  // namespace

TRequestedImage RequestResultImage(HWND mainWindow, TPixelFormat format, int width, int height) {
  TRequestedImage request;
  // This check comes before the 16-bit casts below, so a side such as 70000 is refused instead of
  // wrapping into a smaller request.
  if (width > MaxResultSide || height > MaxResultSide) {
    request.Outcome = TResultRequest::TooLarge;
    return request;
  }
  const intptr_t size = CommunicationSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
  const intptr_t answer = Send(mainWindow, cmNewImage, static_cast<uint16_t>(format), size);
  // A zero handle keeps the default outcome, NotMade.
  if (AnswerHandle(answer) == 0) return request;
  auto image = std::make_unique<TBigBitmap>();
  // A handle that SetHandle rejects with a std::exception also ends as NotMade, with no image.
  try {
    image->SetHandle(AnswerHandle(answer));
  } catch (const std::exception&) {
    return request;
  }
  // The host may make something other than what was asked for. The wrapper is then dropped at the
  // return, and the caller gets OtherKind with a null image.
  if (image->GetPixelFormat() != format || image->GetWidth() != width || image->GetHeight() != height) {
    request.Outcome = TResultRequest::OtherKind;
    return request;
  }
  request.Outcome = TResultRequest::Made;
  request.Image = std::move(image);
  return request;
}

std::string ResultRequestText(TResultRequest outcome) {
  if (outcome == TResultRequest::TooLarge)
    return "The result image can not be made: its sides are limited to " + std::to_string(MaxResultSide) +
           " pixels.";
  return "The host did not make the result image.";
}

TSelectionCorners AskSelectionCorners(HWND mainWindow) {
  // There are two requests, one per corner. Each answer packs an x and a y, which CornerX and
  // CornerY take apart.
  const intptr_t first = Send(mainWindow, cmSelectionTopLeft, 0, 0);
  const intptr_t second = Send(mainWindow, cmSelectionBottomRight, 0, 0);
  return {CornerX(first), CornerY(first), CornerX(second), CornerY(second)};
}

TSelectionCorners AskVisibleCorners(HWND mainWindow) {
  const intptr_t first = Send(mainWindow, cmVisibleTopLeft, 0, 0);
  const intptr_t second = Send(mainWindow, cmVisibleBottomRight, 0, 0);
  return {CornerX(first), CornerY(first), CornerX(second), CornerY(second)};
}

intptr_t AskDisplayWindow(HWND mainWindow) { return Send(mainWindow, cmDisplayWindow, 0, 0); }
