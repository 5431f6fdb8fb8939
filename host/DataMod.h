#pragma once

// TDataModule1: the host's print service and the callbacks through which it
// prints the active image window's picture at its physical size, where the
// user placed it on the paper.

#include "PrnServ.h"

#include "Biggraphics/Biggraphics.h"
#include "ui/BigImage.h"

#include <QObject>
#include <QRect>

class TMainForm;

// Draws the part of `image` that falls on `page`, stretched into `target`
// (all in printer pixels), converted by the screen's converter in bands of
// rows so that memory stays bounded whatever the size. A 16-bit image goes
// through `view` when given (as on screen), else through its bit mask.
void DrawImageBanded(QPainter& canvas, const TBigBitmap& image, const QRect& target, const QRect& page,
                     const TValueView* view = nullptr);

class TDataModule1 : public QObject {
  Q_OBJECT

 public:
  explicit TDataModule1(TMainForm& main);

  TPrintService* PrintService1 = nullptr;

  void PrintService1PreviewOpen();
  void PrintService1Draw(QPainter& canvas, bool printing, int page);

 private:
  TMainForm& FMain;
};
