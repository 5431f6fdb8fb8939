#pragma once

// Ir_restore: the restoration dialog " Set Restoration Parameters". One column
// of choices per colour channel (a blurring function and a restoration filter,
// each on a page control with its parameter fields), or one column for a gray
// image; the transform dimension; "Restore", which runs the restoration into
// a result image asked of the host, and "Cancel", which also stops a run.

#include "Ir_restore_Params.h"
#include "Ir_restore_Run.h"

#include "Biggraphics/Biggraphics.h"
#include "platform/Messages.h"

#include <QDialog>
#include <QMessageBox>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

// One channel's controls: blur and filter panels with their sunken caption,
// page control and parameter fields.
struct TChannelColumn {
  QFrame* PanelB = nullptr;
  QFrame* PanelF = nullptr;
  QLabel* StatB = nullptr;
  QLabel* StatF = nullptr;
  QTabWidget* PageCtrlB = nullptr;
  QTabWidget* PageCtrlF = nullptr;
  std::array<QComboBox*, ParamCount> Fields{};
  // Beside each blur field, what it means in pixels ("σ = 2.00 px").
  std::array<QLabel*, ParamCount> Meanings{};
  // "Suggest": the filter's alpha chosen from the channel's own data.
  QPushButton* BitBSuggest = nullptr;
};

class TIRrestore : public QDialog {
 public:
  // A box of the dialog: text, caption and icon, on top of every window.
  using TShowBox =
      std::function<void(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon)>;
  static TShowBox ShowBox;

  // Attaches SourceImage to the host's image `source` (raises what SetHandle
  // raises for a handle that names no image); "Communication" requests go to
  // `mainWindow`.
  TIRrestore(QWidget* parent, HBITMAP source, HWND mainWindow);
  ~TIRrestore() override;

  // The folder whose "tesk.ini" may hold the blur preset: the program's when
  // a settings file lies there, else that of the host's settings file.
  std::string SettingsFolder;

  std::unique_ptr<TBigBitmap> SourceImage;
  std::unique_ptr<TBigBitmap> ResultImage;

  QFrame* Panel1;
  QFrame* PanelBlur;
  QFrame* PanelBlurTop;
  QLabel* Label5;
  QFrame* PanelFilter;
  QFrame* PanelFilterTop;
  QLabel* Label6;
  QFrame* PanelOptions;
  QCheckBox* ChkBall;
  QCheckBox* ChkBapodization;
  QLabel* LabFftDim;
  // "Preview": the restored centre of the image (up to 1024 × 1024 pixels)
  // in LabPreview, renewed shortly after every change of a parameter.
  QCheckBox* ChkBpreview;
  QLabel* LabPreview;
  QFrame* PanelCommand;
  QProgressBar* ProgBar1;
  QPushButton* BitBRestore;
  QPushButton* BitBCancel;
  QPushButton* BitBHelp;
  // Red (or gray), green, blue.
  std::array<TChannelColumn, 3> Columns;

  // Handlers, bound by construction.
  void FormShow();
  void BitBRestoreClick();
  void BitBCancelClick();
  void ChkBallClick();
  void ChkBapodizationClick();
  void PageCtrlBRChange();
  void PageCtrlFRChange();
  void FieldEnter(QComboBox* field);
  // "Suggest" of a column: checks the fields, then puts the GCV choice of
  // alpha for the column's blur and filter into the chosen filter page.
  void BitBSuggestClick(int column);
  // The exit step of a field: a new text goes to the top of its list, a text
  // that is not a number shows the field's box and keeps the focus there; a
  // good red field is copied to green and blue while ChkBall is checked.
  // False after the box.
  bool FieldExit(QComboBox* field);

  // True while "Restore" computes.
  bool Running() const { return FRunning; }

 public:
  // Esc, the window's close button and Cancel stop a run instead of closing.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  QFrame* CreateChannelPanel(int column, bool filter);
  void SetBlurColumn(int column, int type, float a, float b, int exponentDigits);
  void SetFilterColumn(int column, int type, float a, float b);
  void CopyRedPage(bool filter);
  void SetFieldColour(QComboBox* field, const QColor& colour);
  // Where `field` sits: its column and parameter; false for another widget.
  bool Locate(const QWidget* widget, int& column, TParam& param) const;
  // The box of a field with `text` (a bad number or one out of range).
  void ShowFieldBox(int column, TParam param, const std::string& text);
  // The box text when the field's value is not a number or out of range,
  // else empty.
  std::string FieldProblem(int column, TParam param) const;
  // The parameters of a column's chosen pages, as the run reads them.
  TChannelParams ColumnParams(int column) const;
  // "FFT dimension: NX x NY" for the blurs now in the fields.
  void UpdateFftDimension();
  // A parameter changed: the label of the dimension at once, the preview
  // once the changes pause.
  void ParametersChanged();
  // Restores the preview's part with the parameters in the fields; a field
  // holding a bad value leaves the last preview and says which.
  void UpdatePreview();
  // The parameters of every column the run uses, as the run reads them.
  TChannelSet ChosenParams() const;
  // The exit step of the focused field, then every field of the chosen pages
  // of the columns a run uses; false after the box of the first bad one.
  bool CheckFields();
  // The parameters of the chosen pages, written as the saved settings.
  TChannelSet ParameterPhase();
  void Run();
  void SetBusy(bool busy);

  HWND MainWindow;
  QTimer* PreviewTimer = nullptr;
  bool Shown = false;
  bool FRunning = false;
  bool StopRequested = false;
  bool Closing = false;
};

// The module's globals: the dialog while it exists, the transform dimension
// of the current image (0 when the size was refused) and the comment of the
// last run.
namespace Ir_restore {
extern TIRrestore* IRrestore;
extern int FftSize;
extern std::string RestoreComment;
}  // namespace Ir_restore
