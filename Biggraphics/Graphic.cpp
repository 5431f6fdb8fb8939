/*
 * File entry points that open a file and pass it to the virtual stream routines, event forwarding
 * to optional handlers, and TRowProgress, which throttles row reports.
 */
#include "Graphic.h"

#include "SafeSave.h"

void TGraphic::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
  SaveFileSafely(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TGraphic::Changed() {
  Modified = true;
  if (OnChange) OnChange(*this);
}

void TGraphic::Progress(TProgressStage stage, uint8_t percent, bool redrawNow, const TRect& rect,
                        const std::string& message) {
  if (OnProgress) OnProgress(*this, stage, percent, redrawNow, rect, message);
}

TRowProgress::TRowProgress(TGraphic& graphic, int height, std::string running)
    : Graphic(graphic), Threshold(height / 100), Running(std::move(running)) {}

void TRowProgress::Start(const std::string& message, const TRect& rect) {
  Graphic.Progress(psStarting, 0, false, rect, message);
}

void TRowProgress::Step(int rowsMoved, const TRect& rect) {
  SinceLast += rowsMoved;
  // The test is strictly greater: height 1000 gives a threshold of 10, so one-row steps report on
  // every 11th row, and Count reaches 90 over 1000 rows.
  if (SinceLast > Threshold) {
    SinceLast = 0;
    ++Count;
    Graphic.Progress(psRunning, static_cast<uint8_t>(Count), false, rect, Running);
  }
}

void TRowProgress::End(uint8_t percent, const std::string& message, const TRect& rect) {
  Graphic.Progress(psEnding, percent, false, rect, message);
}
