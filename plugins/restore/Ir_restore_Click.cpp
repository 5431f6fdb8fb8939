// "Restore": the check of the chosen fields, the parameter phase with the
// saved settings and the comment, the result image asked of the host, and
// the restoration into it with the progress bar; Cancel stops it.

#include "Ir_restore.h"

#include "Getsetregistry.h"
#include "Ir_restore_Suggest.h"

#include "plugins/shared/ResultImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The hourglass for the life of the object, the previous cursor after it.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

float FieldValue(const QComboBox* field) {
  float value = 0;
  TextToFloat(field->currentText().toStdString(), value);
  return value;
}

}  // namespace

void TIRrestore::BitBRestoreClick() {
  if (FRunning || !CheckFields()) return;
  Run();
}

TChannelParams TIRrestore::ColumnParams(int column) const {
  const TChannelColumn& c = Columns[static_cast<size_t>(column)];
  TChannelParams p;
  p.BlurType = static_cast<uint8_t>(c.PageCtrlB->currentIndex() + 1);
  const TModelSpec& blur = *BlurModel(p.BlurType);
  if (blur.Count > 0) p.BlurA = FieldValue(c.Fields[blur.Params[0]]);
  if (blur.Count > 1) p.BlurB = FieldValue(c.Fields[blur.Params[1]]);
  p.FilterType = static_cast<uint8_t>(c.PageCtrlF->currentIndex() + 1);
  const TModelSpec& filter = *FilterModel(p.FilterType);
  if (filter.Count > 0) p.FilterA = FieldValue(c.Fields[filter.Params[0]]);
  if (filter.Count > 1) p.FilterB = FieldValue(c.Fields[filter.Params[1]]);
  return p;
}

void TIRrestore::BitBSuggestClick(int column) {
  if (FRunning || !CheckFields()) return;
  TChannelParams p = ColumnParams(column);
  const TModelSpec& filter = *FilterModel(p.FilterType);
  if (filter.Count == 0) return;
  const int channel = SourceImage->GetPixelFormat() == pf24bit ? column + 1 : 0;
  bool done = false;
  {
    TWaitCursor wait;
    SetBusy(true);
    done = SuggestAlpha(*SourceImage, channel, p, [this](const std::string& text, const std::string& caption) {
      ShowBox(this, QString::fromStdString(text), QString::fromStdString(caption), QMessageBox::Critical);
    });
    SetBusy(false);
  }
  if (!done) return;
  Columns[static_cast<size_t>(column)].Fields[filter.Params[0]]->setEditText(
      QString::fromStdString(FloatToExponent(p.FilterA)));
  if (column == 0 && ChkBall->isChecked()) CopyRedPage(true);
}

TChannelSet TIRrestore::ParameterPhase() {
  TChannelSet params{};
  TRegistrySettings settings;
  const TPixelFormat format = SourceImage->GetPixelFormat();
  WritePixelFormatSetting(settings, format);
  const bool colour = format == pf24bit;
  if (colour || format == pf8bit || format == pf16bit) {
    for (int column = 0; column < (colour ? 3 : 1); ++column) {
      const int channel = colour ? column + 1 : 0;
      const TChannelColumn& c = Columns[static_cast<size_t>(column)];
      const auto text = [&](TParam param) { return c.Fields[param]->currentText().toStdString(); };
      TChannelParams& p = params[static_cast<size_t>(channel)];
      p = ColumnParams(column);
      const TModelSpec& blur = *BlurModel(p.BlurType);
      WriteBlurSettings(settings, channel, p.BlurType, blur.Count > 0 ? text(blur.Params[0]) : "",
                        blur.Count > 1 ? text(blur.Params[1]) : "");
      const TModelSpec& filter = *FilterModel(p.FilterType);
      WriteFilterSettings(settings, channel, p.FilterType, filter.Count > 0 ? text(filter.Params[0]) : "",
                          filter.Count > 1 ? text(filter.Params[1]) : "");
    }
    Ir_restore::RestoreComment = ::RestoreComment(format, params);
  }
  settings.Flush();
  return params;
}

void TIRrestore::SetBusy(bool busy) {
  FRunning = busy;
  Panel1->setEnabled(!busy);
  PanelOptions->setEnabled(!busy);
  BitBRestore->setEnabled(!busy);
}

void TIRrestore::Run() {
  TWaitCursor wait;
  SetBusy(true);
  StopRequested = false;
  ProgBar1->setRange(0, 100);
  ProgBar1->setValue(10);

  const TChannelSet params = ParameterPhase();
  ProgBar1->setValue(20);

  const TPixelFormat format = SourceImage->GetPixelFormat();
  // Another pixel format has nothing to restore, so nothing is asked of the host.
  if (format == pf8bit || format == pf16bit || format == pf24bit)
    ResultImage = RequestResultImage(MainWindow, format, SourceImage->GetWidth(), SourceImage->GetHeight()).Image;

  TRestoreCallbacks callbacks;
  callbacks.Progress = [this](int position) {
    // The run starts by reporting 10 and 20 again, which the bar already shows.
    if (position == 0 || position > ProgBar1->value()) ProgBar1->setValue(position);
    // Lets Cancel and Esc through while the run computes.
    QCoreApplication::processEvents();
  };
  callbacks.ShowMessage = [this](const std::string& text, const std::string& caption) {
    ShowBox(this, QString::fromStdString(text), QString::fromStdString(caption), QMessageBox::Critical);
  };
  callbacks.Stop = [this] { return StopRequested; };
  // Without a result image the run stops before it allocates anything.
  const bool done = RestoreImage(*SourceImage, ResultImage.get(), params, callbacks);
  ResultImage.reset();
  SetBusy(false);

  if (!done && StopRequested) {
    // Stopped by the user: nothing is delivered and the dialog stays open.
    ProgBar1->setValue(0);
    return;
  }
  accept();
}
