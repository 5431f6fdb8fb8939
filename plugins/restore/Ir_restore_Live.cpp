// The live preview of the restoration dialog: the part of the image its
// window shows (the middle of it, up to 1024 × 1024 pixels; the image's
// centre when the host tells none) restored with the parameters in the
// fields, renewed 30 ms after the last change so typing stays smooth.

#include "Ir_restore.h"

#include "Ir_restore_Preview.h"
#include "plugins/shared/ResultImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

namespace {

constexpr int PreviewSide = 1024;
// The preview's largest size on the screen.
constexpr int ShownSide = 512;

// The restored part as the screen shows it: gray for 8 and 16 bits (the
// high byte), colour for 24 bits.
QImage ScreenImage(const TBigBitmap& image) {
  const TPixelFormat format = image.GetPixelFormat();
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  QImage screen(w, h, format == pf24bit ? QImage::Format_BGR888 : QImage::Format_Grayscale8);
  for (int y = 0; y < h; ++y) {
    const uint8_t* in = image.GetScanline(y);
    uchar* out = screen.scanLine(y);
    if (format == pf24bit) {
      for (int x = 0; x < w; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    } else if (format == pf16bit) {
      for (int x = 0; x < w; ++x) out[x] = in[2 * x + 1];
    } else {
      for (int x = 0; x < w; ++x) out[x] = in[x];
    }
  }
  return screen;
}

}  // namespace

void TIRrestore::ParametersChanged() {
  UpdateFftDimension();
  if (PreviewTimer != nullptr && ChkBpreview->isChecked()) PreviewTimer->start();
}

void TIRrestore::UpdatePreview() {
  if (!Shown || FRunning || !ChkBpreview->isChecked()) return;
  const int columns = SourceImage->GetPixelFormat() == pf24bit ? 3 : 1;
  for (int column = 0; column < columns; ++column) {
    const TChannelColumn& c = Columns[static_cast<size_t>(column)];
    for (int p = 0; p < ParamCount; ++p) {
      const TParamSpec& spec = ParamSpecs[p];
      if (spec.Page != (spec.Filter ? c.PageCtrlF : c.PageCtrlB)->currentIndex()) continue;
      const std::string problem = FieldProblem(column, static_cast<TParam>(p));
      if (!problem.empty()) {
        LabPreview->setToolTip(QString::fromStdString(OneLine(problem, CaptionOf(column, static_cast<TParam>(p)))));
        return;
      }
    }
  }
  const TSelectionCorners shown = AskVisibleCorners(MainWindow);
  const TRegion region = ShownRegion(SourceImage->GetWidth(), SourceImage->GetHeight(), shown.Left, shown.Top,
                                     shown.Right, shown.Bottom, PreviewSide);
  TBigBitmap part;
  if (!RestoreRegion(*SourceImage, region, ChosenParams(), part, nullptr)) return;
  QImage screen = ScreenImage(part);
  if (screen.width() > ShownSide || screen.height() > ShownSide)
    screen = screen.scaled(ShownSide, ShownSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  LabPreview->setPixmap(QPixmap::fromImage(screen));
  LabPreview->setToolTip(QString("Restored part, %1 x %2 pixels from (%3, %4)")
                             .arg(region.Width)
                             .arg(region.Height)
                             .arg(region.Left)
                             .arg(region.Top));
}
