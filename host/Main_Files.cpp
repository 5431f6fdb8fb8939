// Opening and saving image files.

#include "Childwin.h"
#include "EH.h"
#include "Invocation.h"
#include "Main.h"
#include "SaveRules.h"
#include "SprWnd.h"

#include "Biggraphics/Errors.h"
#include "Biggraphics/FileNames.h"
#include "Biggraphics/GSIImage.h"
#include "Biggraphics/ImageFiles.h"

#include <QFileInfo>

// The one-argument form treats the name as a real file on disk, never as one chosen through the
// RAW filter.
void TMainForm::OpenFile(const QString& fileName) { OpenFile(fileName, false); }

void TMainForm::OpenFile(const QString& fileName, bool rawFilter) {
  // TempDir is refreshed from TempFolder on every open.
  TempDir = TempFolder().toStdString();
  const std::string path = fileName.toStdString();
  // The extension is upper-cased, so ".raw" and ".RAW" take the same branch.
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
  TLoadOptions options;
  options.Progress = ProgressEvent();
  TImageFile file;
  try {
    // On a load error the progress display is ended at 100, the message is shown, and nothing is
    // opened or added.
    file = LoadImageFile(path, options);
  } catch (const std::exception& error) {
    Image1Progress(psEnding, 100, QString());
    ShowErrorBox(this, QString::fromStdString(error.what()));
    return;
  }
  TBigBitmap& image = *file.Bitmap;
  // A 32-bit image goes to the spectrum list, not to a window. A TIFF opens as a CMYK window with
  // its black channel and is marked saved. Any other file opens as a plain image window.
  if (image.GetPixelFormat() == pf32bit) {
    AddSpectrumEntry(file, title);
  } else if (file.Kind->Format == TImageFileFormat::Tiff) {
    TMDIChild* child = NewCmykWindow(image, file.BlackChannel.get(), title, file.WindowComment);
    child->Saved = true;
    ShowFirstView(*child, file.DisplayStored);
    child->FileFolder = QFileInfo(fileName).absolutePath();
  } else {
    TMDIChild* window = NewImageWindow(image, title, true, file.WindowComment);
    window->FileFolder = QFileInfo(fileName).absolutePath();
    ShowFirstView(*window, file.DisplayStored);
  }
  UpdateMenuItems();
}

// A GSI image is moved into the entry as it is, with a plain caption and its number as a third
// column. Any other image is copied into a new TGSIImage with DataFormat 3 and the title as its
// comment, and its caption starts with its number: with two entries listed, "3. title".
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
  // The logical size is the stored size cast to 16 bits.
  image->LogicalWidth = static_cast<uint16_t>(image->GetWidth());
  image->LogicalHeight = static_cast<uint16_t>(image->GetHeight());
  image->Saved = 1;
  entry.Caption = std::to_string(ListCount() + 1) + ". " + title.toStdString();
  entry.SubItems = {SizeText(*image), image->GetComment()};
  entry.Image = std::move(image);
  AddListEntry(std::move(entry));
  UpdateMenuItems();
}

// Returns the saved file's name in lower case, or an empty string on cancel, refusal, write error
// or a false SaveRenames. LastSavedFile is cleared first and set only after a successful write.
QString TMainForm::SaveFile(TBigBitmap& image, const QString& title, const std::string& comment,
                            const TBigBitmap* blackPlane, const QString& folderOfImage) {
  LastSavedFile.clear();
  const QString proposed = QString::fromStdString(ProposedFileName(title.toStdString()));
  // The image's own folder takes precedence; without one, the general save folder is used.
  const QString folder = (folderOfImage.isEmpty() ? SaveDialogFolder() : DialogStartFolder(folderOfImage)) + "/";
  const TSaveChoice choice = SaveChoiceFor(image.GetPixelFormat(), blackPlane != nullptr);
  // When the choice for this pixel format and plane set has no filter, the program's own filter is
  // offered.
  const QString chosen =
      AskSaveFileName(this, choice.Title, choice.Filter != nullptr ? choice.Filter : SOwnSaveFilter, folder + proposed);
  if (chosen.isEmpty()) return {};
  // Label2 takes the chosen folder even if the save is later refused or fails.
  Label2->setText(QFileInfo(chosen).absolutePath());

  TSaveOptions options;
  options.Progress = ProgressEvent();
  if (!comment.empty()) options.Comment = comment;
  options.BlackChannel = blackPlane;
  switch (SaveActionFor(chosen.toStdString(), image.GetPixelFormat())) {
    case TSaveAction::Write: break;
    case TSaveAction::AskJpegQuality: {
      const int quality = AskJpegQuality(this);
      // A quality of 0 means the quality question was cancelled, so nothing is written.
      if (quality == 0) return {};
      options.Quality = quality;
      break;
    }
    case TSaveAction::RefuseOneBitTiff:
      // Carriage returns in the message become line feeds for the box.
      ShowErrorBox(this, QString(SNoOneBitTiff).replace('\r', '\n'));
      return {};
    case TSaveAction::RefuseExtension:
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
  // When SaveRenames fails, the file is already written and LastSavedFile is set, but the caller
  // still gets an empty title.
  if (!SaveRenames(chosen.toStdString())) return {};
  return QFileInfo(chosen).fileName().toLower();
}
