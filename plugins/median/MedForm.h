#pragma once

// MedForm: the dialog "Fourier Spectrum Median". Five parameter fields
// (filter window, low-frequency window, threshold) for gray images and for
// the luminosity of colour images, or one page of them per chosen channel
// when "Using RGB" is checked; "Default", Load and Save of ".par" files; Ok
// runs the filter into a result image asked of the host, Cancel (and Escape)
// stops a run or closes the dialog.

#include "MedForm_Run.h"

#include "Biggraphics/Biggraphics.h"
#include "platform/Messages.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;
class TFormStorage;

class TfrmSpMedAllInOne : public QDialog {
 public:
  // Shows a message box with `text` (an error when `error`).
  using TShowBox = std::function<void(QWidget* parent, const QString& text, bool error)>;
  static TShowBox ShowBox;
  // Asks for a ".par" file to open or (`save`) to save; empty when dismissed.
  using TChooseFile = std::function<QString(QWidget* parent, bool save)>;
  static TChooseFile ChooseFile;

  // Attaches SourceImage to the host's image `source`; "Communication"
  // requests go to `mainWindow`.
  TfrmSpMedAllInOne(QWidget* parent, HBITMAP source, HWND mainWindow);
  ~TfrmSpMedAllInOne() override;

  std::unique_ptr<TBigBitmap> SourceImage;
  std::unique_ptr<TBigBitmap> ResultImage;

  QWidget* pnlRGB;
  QCheckBox* cbRGB;
  QCheckBox* cbRed;
  QCheckBox* cbGreen;
  QCheckBox* cbBlue;
  QWidget* pnlCommon;
  QTabWidget* pcRGB;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnDefault;
  QPushButton* btnLoad;
  QPushButton* btnSave;
  QProgressBar* ProgressBar1;
  // The twenty fields by page (common, blue, green, red) and field.
  std::array<std::array<QLineEdit*, MedianFields>, MedianPages> Fields{};

  void FormActivate();
  // The click of a channel or "Using RGB" box (`sender`), or none.
  void FixAppearance(QCheckBox* sender);
  void btnOkClick();
  void btnCancelClick();
  void btnDefaultClick();
  void btnLoadClick();
  void btnSaveClick();

  bool Running() const { return FRunning; }
  bool CancelRequested() const { return FCancel; }

  // Escape and the close box act as Cancel.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* CreatePage(TMedianPage page);
  TMedianFieldSet FieldTexts() const;
  void SetFieldTexts(const TMedianFieldSet& texts);
  // The storage of the twenty fields in `fileName`, under the dialog's section.
  std::unique_ptr<TFormStorage> Storage(const std::string& fileName);
  void RunOnResult(const TMedianRun& run);
  // Disables every control but Cancel while the filter runs.
  void SetRunning(bool running);

  HWND MainWindow;
  std::unique_ptr<TFormStorage> FormStorage;
  bool Activated = false;
  bool FRunning = false;
  bool FCancel = false;
};

// The name and comment of the last run, for the exports.
namespace MedForm {
extern std::string MedianName;
extern std::string MedianComment;
}  // namespace MedForm
