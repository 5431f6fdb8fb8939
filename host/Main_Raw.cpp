// Opening a RAW file through its import options.

#include "Main.h"
#include "RawDialog.h"

#include "Biggraphics/ImageFiles.h"

#include <QFileInfo>

// The dialog reads its settings from the ini file, and a cancel adds nothing. The main picture
// comes first, then each frame, captioned by name and its frame number, e.g. "scan.raw [3]".
// Frames and FrameNumbers are read in step by index.
void TMainForm::OpenRawFile(const QString& fileName) {
  TfmRAWOptions dialog(this);
  dialog.UseSettings(FIniFileName);
  dialog.SetRawFile(fileName);
  if (dialog.exec() != QDialog::Accepted) return;
  const QString name = QFileInfo(fileName).fileName();
  if (dialog.Picture) AddRawImage(std::move(dialog.Picture), name);
  for (size_t i = 0; i < dialog.Frames.size(); ++i)
    AddRawImage(std::move(dialog.Frames[i]), QString("%1 [%2]").arg(name).arg(dialog.FrameNumbers[i]));
  UpdateMenuItems();
}

void TMainForm::AddRawImage(std::unique_ptr<TBigBitmap> image, const QString& caption) {
  // A 32-bit image is wrapped in a TImageFile so that it enters the spectrum list as an opened
  // file would.
  if (image->GetPixelFormat() == pf32bit) {
    TImageFile file;
    file.Bitmap = std::move(image);
    AddSpectrumEntry(file, caption);
    return;
  }
  // A RAW file stores nothing of how it is shown.
  ShowFirstView(*NewImageWindow(*image, caption, true, caption.toStdString()), false);
}
