#pragma once

// The graphic base class of every image: change notification, progress events
// and the file entry points, which open the file and call the stream routines.

#include "Streams.h"

#include <cstdint>
#include <functional>
#include <string>

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

enum TProgressStage { psStarting, psRunning, psEnding };

class TGraphic;

using TNotifyEvent = std::function<void(TGraphic& sender)>;
using TProgressEvent =
    std::function<void(TGraphic& sender, TProgressStage stage, uint8_t percent,
                       bool redrawNow, const TRect& rect, const std::string& message)>;

class TGraphic {
 public:
  TGraphic() = default;
  virtual ~TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  virtual bool GetEmpty() const = 0;
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;

  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;

  // Opens the file for reading and loads it. Raises EFOpenError when the file
  // cannot be opened; a failed load leaves the previous image in place.
  virtual void LoadFromFile(const std::string& fileName);
  // Saves through a temporary file in the target folder that replaces the
  // target only once it is complete, so a failed save never destroys the file.
  virtual void SaveToFile(const std::string& fileName);

  // Marks the graphic modified and fires OnChange.
  virtual void Changed();
  void Progress(TProgressStage stage, uint8_t percent, bool redrawNow, const TRect& rect,
                const std::string& message);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;
  bool Modified = false;
  bool PaletteModified = false;
};

// Counts rows moved by a long operation and reports progress the way every
// row-moving routine of the image core does: one starting report (0 %), a
// running report each time more than height ÷ 100 rows have moved since the last
// one (its percent counts the running reports), and one ending report.
class TRowProgress {
 public:
  TRowProgress(TGraphic& graphic, int height, std::string running);
  void Start(const std::string& message, const TRect& rect);
  // Call after each row; `rect` is what the report carries.
  void Step(int rowsMoved, const TRect& rect);
  void End(uint8_t percent, const std::string& message, const TRect& rect);

 private:
  TGraphic& Graphic;
  int Threshold;
  int SinceLast = 0;
  int Count = 0;
  std::string Running;
};
