// Opening and saving image files.

#include "Childwin.h"
#include "FileNames.h"
#include "Main.h"

#include "Biggraphics/Errors.h"
#include "Biggraphics/GSIImage.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The loaded image's progress goes to the main window while it loads or saves.
class TProgressAttachment {
 public:
  TProgressAttachment(TGraphic& graphic, TProgressEvent event) : FGraphic(graphic) {
    FGraphic.OnProgress = std::move(event);
  }
  ~TProgressAttachment() { FGraphic.OnProgress = nullptr; }

 private:
  TGraphic& FGraphic;
};

void GiveGrayPalette(TBigBitmap& image) {
  const TPixelFormat format = image.GetPixelFormat();
  if (format == pf8bit || format == pf16bit) image.SetPalette(CreateGrayPalette());
}

}  // namespace

void TMainForm::OpenFile(const QString& fileName) {
  TempDir = TempFolder().toStdString();
  const std::string extension = UpperCase(FileExtension(fileName.toStdString()));
  if (extension != ".GSI" && extension != ".BMP") {
    ShowErrorBox(this, SUnsupportedExtension);
    return;
  }
  const QString title = QFileInfo(fileName).fileName();
  NewWindowSaved = true;
  try {
    if (extension == ".GSI") {
      TGSIImage image;
      {
        TProgressAttachment progress(image, ProgressEvent());
        image.LoadFromFile(fileName.toStdString());
      }
      image.Saved = 1;
      AddImageWindow(image, title, true, image.GetComment());
    } else {
      TBigBitmap image;
      {
        TProgressAttachment progress(image, ProgressEvent());
        image.LoadFromFile(fileName.toStdString());
      }
      GiveGrayPalette(image);
      AddImageWindow(image, title, true, title.toStdString());
    }
  } catch (const std::exception& error) {
    Image1Progress(psEnding, 100, QString());
    ShowErrorBox(this, QString::fromStdString(error.what()));
  }
  UpdateMenuItems();
}

QString TMainForm::SaveFile(const TBigBitmap& image, const QString& title, const std::string& comment) {
  const QString proposed = QString::fromStdString(ProposedFileName(title.toStdString()));
  const QString folder = Label2->text().isEmpty() ? QString() : Label2->text() + "/";
  const QString chosen =
      AskSaveFileName(this, "Saving : Picture", "Gray-Scale Image (*.gsi);;Bitmaps (*.bmp)", folder + proposed);
  if (chosen.isEmpty()) return {};
  Label2->setText(QFileInfo(chosen).absolutePath());
  const std::string extension = LowerCase(FileExtension(chosen.toStdString()));
  try {
    if (extension == ".gsi") {
      TGSIImage gsi;
      gsi.Assign(&image);
      if (!comment.empty()) gsi.SetComment(comment);
      TProgressAttachment progress(gsi, ProgressEvent());
      gsi.SaveToFile(chosen.toStdString());
    } else if (extension == ".bmp") {
      TBigBitmap bitmap;
      bitmap.Assign(&image);
      TProgressAttachment progress(bitmap, ProgressEvent());
      bitmap.SaveToFile(chosen.toStdString());
    } else {
      // Nothing was written: the window keeps its name and state.
      ShowErrorBox(this, SUnsupportedExtension);
      return {};
    }
  } catch (const std::exception& error) {
    Image1Progress(psEnding, 100, QString());
    ShowErrorBox(this, QString::fromStdString(error.what()));
    return {};
  }
  FRecentFiles->Add(chosen);
  return QFileInfo(chosen).fileName().toLower();
}
