// Opening and saving image files.

#include "Childwin.h"
#include "EH.h"
#include "Invocation.h"
#include "Main.h"
#include "SprWnd.h"

#include "Biggraphics/Errors.h"
#include "Biggraphics/FileNames.h"
#include "Biggraphics/GSIImage.h"
#include "Biggraphics/ImageFiles.h"

#include <QFileInfo>

namespace {

// The four lines of the refusal to write a 1-bit TIFF file.
const char* const SNoOneBitTiff = "Sorry, can\"t write 1bit images\r\rFor now\rThank You For Understand";

struct TSaveChoice {
  const char* Filter;  // null: the dialog's own filter
  const char* Title;
};

// Filters and titles of the save dialog by what the image can be saved as.
TSaveChoice SaveChoiceFor(const TBigBitmap& image, bool cmyk) {
  if (image.GetPixelFormat() == pf32bit)
    return {"Gray-Scale Image (*.gsi);;RAW (image data without any header) (*.raw)", "Saving : Spectrum"};
  if (cmyk) return {"TIFF (*.tif);;RAW (image data without any header) (*.raw)", "Saving : CMYK Picture"};
  if (image.GetPixelFormat() == pf8bit || image.GetPixelFormat() == pf24bit)
    return {"Bitmaps (*.bmp);;Gray-Scale Image (*.gsi);;JPEG (*.jpg);;TIFF (*.tif);;"
            "RAW (image data without any header) (*.raw)",
            "Saving : Picture"};
  return {nullptr, "Save As"};
}

const char* const SOwnSaveFilter =
    "Bitmaps (*.bmp);;GrayScale Image (*.gsi);;TIFF 6.0 (*.tif);;JPEG (*.jpg);;"
    "RAW (image data without any header) (*.raw)";

}  // namespace

void TMainForm::OpenFile(const QString& fileName) { OpenFile(fileName, false); }

void TMainForm::OpenFile(const QString& fileName, bool rawFilter) {
  TempDir = TempFolder().toStdString();
  const std::string path = fileName.toStdString();
  const std::string extension = UpperCase(FileExtension(path));
  if (!OpenableExtension(extension)) {
    ShowErrorBox(this, SUnsupportedExtension);
    return;
  }
  const QString title = QFileInfo(fileName).fileName();
  if (extension == ".RAW") {
    // Only the Open dialog's RAW filter adds ".raw" to the name; a real
    // x.raw from the command line or a drop keeps its full name.
    const QString base = rawFilter ? fileName.left(fileName.size() - 4) : fileName;
    OpenRawFile(base);
    return;
  }
  NewWindowSaved = true;
  NewWindowComment.clear();
  TLoadOptions options;
  options.Progress = ProgressEvent();
  TImageFile file;
  try {
    file = LoadImageFile(path, options);
  } catch (const std::exception& error) {
    Image1Progress(psEnding, 100, QString());
    ShowErrorBox(this, QString::fromStdString(error.what()));
    return;
  }
  TBigBitmap& image = *file.Bitmap;
  if (image.GetPixelFormat() == pf32bit) {
    AddSpectrumEntry(file, title);
  } else if (file.Kind->Format == TImageFileFormat::Tiff) {
    TMDIChild* child = NewCmykWindow(image, file.BlackChannel.get(), title, file.WindowComment);
    child->Saved = true;
    child->FileFolder = QFileInfo(fileName).absolutePath();
  } else {
    NewWindowComment = file.WindowComment;
    NewImageWindow(image, title, true, file.WindowComment)->FileFolder = QFileInfo(fileName).absolutePath();
  }
  UpdateMenuItems();
}

void TMainForm::AddSpectrumEntry(TImageFile& file, const QString& title) {
  TListEntry entry;
  entry.ImageIndex = 0;
  if (auto* gsi = dynamic_cast<TGSIImage*>(file.Bitmap.get())) {
    // A spectral GSI file keeps its own fields and is numbered in its own column.
    file.Bitmap.release();
    entry.Image.reset(gsi);
    entry.Caption = title.toStdString();
    entry.SubItems = {SizeText(*gsi), gsi->GetComment(), std::to_string(ListCount() + 1)};
    AddListEntry(std::move(entry));
    UpdateMenuItems();
    ShowEntryNumberFirst();
    return;
  }
  auto image = std::make_unique<TGSIImage>();
  image->Assign(file.Bitmap.get());
  image->DataFormat = 3;
  image->SetComment(title.toStdString());
  image->LogicalWidth = static_cast<uint16_t>(image->GetWidth());
  image->LogicalHeight = static_cast<uint16_t>(image->GetHeight());
  image->Saved = 1;
  entry.Caption = std::to_string(ListCount() + 1) + ". " + title.toStdString();
  entry.SubItems = {SizeText(*image), image->GetComment()};
  entry.Image = std::move(image);
  AddListEntry(std::move(entry));
  UpdateMenuItems();
}

QString TMainForm::SaveFile(TBigBitmap& image, const QString& title, const std::string& comment,
                            const TBigBitmap* blackPlane, const QString& folderOfImage) {
  LastSavedFile.clear();
  const QString proposed = QString::fromStdString(ProposedFileName(title.toStdString()));
  const QString folder = DialogStartFolder(folderOfImage.isEmpty() ? Label2->text() : folderOfImage) + "/";
  const TSaveChoice choice = SaveChoiceFor(image, blackPlane != nullptr);
  const QString chosen =
      AskSaveFileName(this, choice.Title, choice.Filter != nullptr ? choice.Filter : SOwnSaveFilter, folder + proposed);
  if (chosen.isEmpty()) return {};
  Label2->setText(QFileInfo(chosen).absolutePath());

  const std::string extension = LowerCase(FileExtension(chosen.toStdString()));
  TSaveOptions options;
  options.Progress = ProgressEvent();
  if (!comment.empty()) options.Comment = comment;
  options.BlackChannel = blackPlane;
  if (extension == ".tif" && image.GetPixelFormat() == pf1bit) {
    ShowErrorBox(this, QString(SNoOneBitTiff).replace('\r', '\n'));
    return {};
  }
  if (extension == ".jpg") {
    const int quality = AskJpegQuality(this);
    if (quality == 0) return {};
    options.Quality = quality;
  }
  if (extension != ".gsi" && extension != ".tif" && extension != ".bmp" && extension != ".raw" &&
      extension != ".jpg") {
    // Nothing is written under a name the formats do not know; the window or
    // entry keeps its name and state.
    ShowErrorBox(this, SUnsupportedExtension);
    return {};
  }
  try {
    SaveImageFile(image, chosen.toStdString(), options);
  } catch (const std::exception& error) {
    Image1Progress(psEnding, 100, QString());
    ShowErrorBox(this, QString::fromStdString(error.what()));
    return {};
  }
  LastSavedFile = chosen;
  // A RAW file forgets what the picture was: the window keeps its name.
  if (extension == ".raw") return {};
  return QFileInfo(chosen).fileName().toLower();
}
