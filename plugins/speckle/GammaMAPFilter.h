#pragma once

// The dialog of the Gamma-MAP speckle filter: window sizes (one, or one per
// colour channel), the number of iterations, the live preview, parameter
// files, and the run that delivers the result image to the host.

#include "SpeckleRun.h"

#include "Biggraphics/Biggraphics.h"
#include "platform/Messages.h"
#include "ui/BigImage.h"
#include "ui/FormStorage.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>

class TfmPreview;

class TGammaMAP : public QDialog {
 public:
  // Around the host image `source` (the handle is wrapped, never copied);
  // `mainWindow` answers the "Communication" requests; the last window sizes
  // are kept in section "GammaMAPFilter8", "…16" or "…24" of `settingsFile`.
  TGammaMAP(QWidget* parent, HBITMAP source, HWND mainWindow, std::string settingsFile);
  ~TGammaMAP() override;

  // Message boxes and file dialogs, replaceable by tests.
  using TShowBox = std::function<void(QWidget* parent, const QString& text, const QString& caption)>;
  using TChooseFile = std::function<QString(QWidget* parent, bool save)>;
  static TShowBox ShowBox;
  static TChooseFile ChooseFile;

  // Name and comment of the last confirmed run.
  static std::string RunName;
  static std::string RunComment;

  QWidget* Panel1;
  QCheckBox* RGB;
  QCheckBox* r;
  QCheckBox* g;
  QCheckBox* b;
  QGroupBox* GroupBox1;
  QTabWidget* PageControl1;
  QWidget* Pages[3];  // the "R", "G", "B" tab pages
  QSpinBox* SpinEdit1;
  QSpinBox* SpinEdit2;
  QSpinBox* SpinEdit3;
  QSpinBox* SpinEdit4;
  QSpinBox* SpinEdit5;
  QSpinBox* SpinEdit6;
  QSpinBox* SpinEdit7;
  QSpinBox* SpinEdit8;
  QLabel* IterLabel;
  QSpinBox* IterEdit;
  QCheckBox* cbPreview;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QPushButton* Button5;
  QProgressBar* ProgressBar1;
  QProgressBar* ProgressBar2;
  QProgressBar* ProgressBar3;

  TBigBitmap& Source() const { return *SourceImage; }
  const TTile& Tile() const { return FTile; }
  // How the host shows a 16-bit source: its value window, or null when it
  // shows by its bit mask (which the source carries). Asked when shown.
  const std::shared_ptr<const TValueView>& ShownView() const { return FShownView; }
  bool Processing() const { return FProcessing; }
  TfmPreview* Preview() const { return FPreview.get(); }
  // The parameters the edits and boxes hold now.
  TSpeckleParams Params() const;
  // Every window edit checked against the image size.
  void CheckEdits();

  // Runs the filter on `source` into `result` with the dialog's parameters,
  // the controls disabled and the progress bars stepping; false when
  // cancelled. Shared by the confirmation and the preview.
  bool RunFilter(const TBigBitmap& source, TBigBitmap& result, const TTile& tile);

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void RGBClick();
  void ChannelClick(int channel);
  void cbPreviewClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void AdaptLayout();
  void FormShow();
  QSpinBox* WindowEdit(int index) const;
  // Recomputes an open preview with the values now in the fields.
  void RefreshPreview();
  QTimer FPreviewTimer;
  void CheckEdit(QSpinBox* edit);
  void SetProcessing(bool processing);
  void ResetProgress();
  // The result image from the host, or a message and none.
  std::unique_ptr<TBigBitmap> RequestResult();
  std::unique_ptr<TFormStorage> MakeStorage(const std::string& fileName);

  std::unique_ptr<TBigBitmap> SourceImage;
  HWND MainWindow;
  std::string SettingsFile;
  std::unique_ptr<TFormStorage> FormStorage1;
  std::unique_ptr<TFormStorage> FormStorage2;
  std::unique_ptr<TfmPreview> FPreview;
  TTile FTile;
  std::shared_ptr<const TValueView> FShownView;
  bool FShown = false;
  bool FProcessing = false;
  bool FCancelled = false;  // the cancel flag the progress queries read
};
