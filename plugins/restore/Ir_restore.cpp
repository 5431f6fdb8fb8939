// The dialog's controls, its opening and the handlers that keep the columns
// in step. The parameter fields are in Ir_restore_Fields.cpp, the run in
// Ir_restore_Click.cpp.

#include "Ir_restore.h"

#include "Getsetregistry.h"
#include "Ir_check.h"

#include "platform/IniFile.h"
#include "ui/Help.h"
#include "ui/FormStorage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace Ir_restore {
// Set at the end of the constructor, once the controls exist, and cleared first thing in the
// destructor.
TIRrestore* IRrestore = nullptr;
// 0 while the image is refused. Otherwise it holds the grid's Nx from UpdateFftDimension, doubled
// or halved by the apodization box.
int FftSize = 0;
std::string RestoreComment;
}  // namespace Ir_restore

using namespace Ir_restore;

namespace {

// Tab captions in page order. SetBlurColumn and SetFilterColumn show page type − 1, so this order
// must follow the type numbering.
const char* const BlurPages[] = {"Identical", "Gaussian", "Defocus", "Motion", "Rectangular"};
const char* const FilterPages[] = {"Identical", "Wiener", "Tikhonov", "Inverse"};
// Indexed by column; it forms the object names, for example "PanelFG" for the green filter panel.
const char ChannelLetters[] = {'R', 'G', 'B'};

// Caption colours of the red, green (lime) and blue (aqua) columns. ClInfoBk is for the header
// panels and the gray caption.
const QColor ClRed(255, 0, 0);
const QColor ClLime(0, 255, 0);
const QColor ClAqua(0, 255, 255);
const QColor ClInfoBk(255, 255, 225);

// Without auto-fill a plain widget or label does not paint its palette's Window colour.
void SetBackground(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QFrame* NewPanel(QWidget* parent, const char* name) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  return panel;
}

QLabel* NewStatic(QWidget* parent, const QString& name, const QString& caption, const QColor& colour) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(name);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  SetBackground(label, colour);
  return label;
}

// The preset of the blur columns in the host's settings file, when it exists
// and its [BlurParameters] "PixelFormat" names one.
enum class TPreset { None, Gray, Rgb };

// A null file, a missing key or any text other than GRAY or RGB (in any case) gives no preset.
TPreset PresetOf(const TIniFile* file) {
  if (file == nullptr) return TPreset::None;
  const QString format = QString::fromStdString(file->ReadString("BlurParameters", "PixelFormat", ""));
  if (format.compare("GRAY", Qt::CaseInsensitive) == 0) return TPreset::Gray;
  if (format.compare("RGB", Qt::CaseInsensitive) == 0) return TPreset::Rgb;
  return TPreset::None;
}

// The name is matched without regard to case. The error_code overload makes a missing or
// unreadable path give null rather than throw.
std::unique_ptr<TIniFile> OpenSettingsFile(const std::string& folder) {
  const std::string name = FindFileNoCase(folder, "tesk.ini");
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) return nullptr;
  return std::make_unique<TIniFile>(name);
}

}  // namespace

// The default box is modal: exec returns only once Ok is pressed, and the box stays above other
// windows meanwhile.
TIRrestore::TShowBox TIRrestore::ShowBox = [](QWidget* parent, const QString& text, const QString& caption,
                                              QMessageBox::Icon icon) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
};

// The bitmap takes the host's handle before the controls are built. The settings folder is chosen
// before CreateControls, and FormShow reads it later.
TIRrestore::TIRrestore(QWidget* parent, HBITMAP source, HWND mainWindow)
    : QDialog(parent), SourceImage(std::make_unique<TBigBitmap>()), MainWindow(mainWindow) {
  SourceImage->SetHandle(source);
  // The preset is read beside the program when a settings file lies there (a
  // read-only installation may ship one), else beside the host's settings file.
  const std::string program = QCoreApplication::applicationDirPath().toStdString() + "/";
  const std::string settings = HostIniFileName();
  std::error_code error;
  // With no '/' in the host's file name, find_last_of gives npos and npos + 1 wraps to 0, so the
  // folder is empty.
  SettingsFolder = std::filesystem::is_regular_file(FindFileNoCase(program, "tesk.ini"), error)
                       ? program
                       : settings.substr(0, settings.find_last_of('/') + 1);
  CreateControls();
  IRrestore = this;
}

TIRrestore::~TIRrestore() {
  IRrestore = nullptr;
  // Destroying the controls moves the focus; their exit steps must not run.
  Closing = true;
}

// Builds the whole widget tree: the blur and filter halves side by side, then the options row, the
// hidden preview label and the command panel. The handlers are connected at the end, once every
// control they touch exists.
void TIRrestore::CreateControls() {
  setObjectName("IRrestore");
  setWindowTitle(" Set Restoration Parameters");
  setWindowFlag(Qt::Tool);

  Panel1 = NewPanel(this, "Panel1");
  PanelBlur = NewPanel(Panel1, "PanelBlur");
  PanelBlurTop = NewPanel(PanelBlur, "PanelBlurTop");
  SetBackground(PanelBlurTop, ClInfoBk);
  Label5 = new QLabel("Blurring Functions:", PanelBlurTop);
  Label5->setObjectName("Label5");
  QFont bold = Label5->font();
  bold.setBold(true);
  Label5->setFont(bold);
  (new QHBoxLayout(PanelBlurTop))->addWidget(Label5);

  PanelFilter = NewPanel(Panel1, "PanelFilter");
  PanelFilter->setMinimumWidth(270);
  PanelFilterTop = NewPanel(PanelFilter, "PanelFilterTop");
  Label6 = new QLabel("Restoration Filters:", PanelFilterTop);
  Label6->setObjectName("Label6");
  (new QHBoxLayout(PanelFilterTop))->addWidget(Label6);

  auto* blurLayout = new QVBoxLayout(PanelBlur);
  auto* filterLayout = new QVBoxLayout(PanelFilter);
  blurLayout->addWidget(PanelBlurTop);
  filterLayout->addWidget(PanelFilterTop);
  // Each channel gets one blur panel on the left and one filter panel on the right. Both calls
  // fill the same Columns entry.
  for (int column = 0; column < 3; ++column) {
    blurLayout->addWidget(CreateChannelPanel(column, false));
    filterLayout->addWidget(CreateChannelPanel(column, true));
  }
  auto* halves = new QHBoxLayout(Panel1);
  halves->setContentsMargins(0, 0, 0, 0);
  // Stretch 1 gives the blur half any extra width. The filter half keeps its minimum of 270.
  halves->addWidget(PanelBlur, 1);
  halves->addWidget(PanelFilter);

  PanelOptions = NewPanel(this, "PanelOptions");
  SetBackground(PanelOptions, ClInfoBk);
  ChkBall = new QCheckBox("Set all channels as Red", PanelOptions);
  ChkBall->setObjectName("ChkBall");
  ChkBapodization = new QCheckBox("Use apodization", PanelOptions);
  ChkBapodization->setObjectName("ChkBapodization");
  // Hidden, yet still connected to ChkBapodizationClick.
  ChkBapodization->setVisible(false);
  LabFftDim = new QLabel("FFT dimension:", PanelOptions);
  LabFftDim->setObjectName("LabFftDim");
  ChkBpreview = new QCheckBox("Preview", PanelOptions);
  ChkBpreview->setObjectName("ChkBpreview");
  ChkBpreview->setToolTip("Show the restored centre of the image (up to 1024 x 1024 pixels) as the parameters change");
  auto* options = new QHBoxLayout(PanelOptions);
  options->addWidget(ChkBall);
  options->addWidget(ChkBpreview);
  options->addWidget(ChkBapodization);
  options->addStretch(1);
  options->addWidget(LabFftDim);

  PanelCommand = NewPanel(this, "PanelCommand");
  ProgBar1 = new QProgressBar(PanelCommand);
  ProgBar1->setObjectName("ProgBar1");
  ProgBar1->setRange(0, 100);
  ProgBar1->setValue(0);
  ProgBar1->setTextVisible(false);
  QStyle* style = QApplication::style();
  BitBRestore = new QPushButton(style->standardIcon(QStyle::SP_DialogOkButton), "Restore", PanelCommand);
  BitBRestore->setObjectName("BitBRestore");
  // As the default button, Restore is pressed by Enter.
  BitBRestore->setDefault(true);
  BitBCancel = new QPushButton(style->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", PanelCommand);
  BitBCancel->setObjectName("BitBCancel");
  // Cancel never takes the focus, so pressing it never runs the exit step of
  // a field that holds a bad text.
  BitBCancel->setFocusPolicy(Qt::NoFocus);
  BitBHelp = new QPushButton(style->standardIcon(QStyle::SP_DialogHelpButton), "Help", PanelCommand);
  BitBHelp->setObjectName("BitBHelp");
  AttachHelp(this, BitBHelp, "restoration");
  auto* command = new QVBoxLayout(PanelCommand);
  command->addWidget(ProgBar1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBRestore);
  buttons->addWidget(BitBCancel);
  buttons->addWidget(BitBHelp);
  command->addLayout(buttons);

  LabPreview = new QLabel(this);
  LabPreview->setObjectName("LabPreview");
  LabPreview->setAlignment(Qt::AlignCenter);
  LabPreview->setVisible(false);

  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  form->addWidget(Panel1);
  form->addWidget(PanelOptions);
  form->addWidget(LabPreview);
  form->addWidget(PanelCommand);
  // The dialog takes the size its shown panels need, so hiding the green
  // and blue columns makes it about half as tall.
  form->setSizeConstraint(QLayout::SetFixedSize);

  connect(BitBRestore, &QPushButton::clicked, this, [this] { BitBRestoreClick(); });
  connect(BitBCancel, &QPushButton::clicked, this, [this] { BitBCancelClick(); });
  connect(ChkBall, &QCheckBox::toggled, this, [this] { ChkBallClick(); });
  connect(ChkBapodization, &QCheckBox::toggled, this, [this] { ChkBapodizationClick(); });
  // Single-shot at 30 ms: each start before it fires restarts the wait, so a burst of starts gives
  // one UpdatePreview.
  PreviewTimer = new QTimer(this);
  PreviewTimer->setSingleShot(true);
  PreviewTimer->setInterval(30);
  connect(PreviewTimer, &QTimer::timeout, this, [this] { UpdatePreview(); });
  // Turning the preview on computes it at once. Turning it off only hides the label.
  connect(ChkBpreview, &QCheckBox::toggled, this, [this](bool on) {
    LabPreview->setVisible(on);
    if (on) UpdatePreview();
  });
  // Only the red column's tab changes are watched, because only the red pages are mirrored to the
  // other columns while ChkBall is checked.
  connect(Columns[0].PageCtrlB, &QTabWidget::currentChanged, this, [this] { PageCtrlBRChange(); });
  connect(Columns[0].PageCtrlF, &QTabWidget::currentChanged, this, [this] { PageCtrlFRChange(); });
  BitBRestore->setFocus();
}

// Builds the blur (filter false) or filter panel of one column. Each parameter in ParamSpecs of
// that kind becomes an editable combo box on its own tab. The panel, caption and tab widget are
// stored in Columns[column] under the B or F members.
QFrame* TIRrestore::CreateChannelPanel(int column, bool filter) {
  const QString letter(ChannelLetters[column]);
  const QString side = filter ? "F" : "B";
  // Indexed [filter][column]; the filter captions carry one more leading space.
  static const char* const Captions[2][3] = {
      {"   Red channel   ", "   Green channel   ", "   Blue channel   "},
      {"    Red channel   ", "    Green channel   ", "    Blue channel   "}};
  const QColor colours[] = {ClRed, ClLime, ClAqua};
  TChannelColumn& c = Columns[static_cast<size_t>(column)];

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel" + side + letter);
  QLabel* stat = NewStatic(panel, "Stat" + side + letter, Captions[filter][column], colours[column]);
  auto* pages = new QTabWidget(panel);
  pages->setObjectName("PageCtrl" + side + letter);
  // Every tab shows whole: the dialog widens to the captions instead of scrolling them.
  pages->setUsesScrollButtons(false);
  const int pageCount = filter ? 4 : 5;
  // Sized for the five blur pages; a filter panel uses the first four.
  std::array<QFormLayout*, 5> forms{};
  for (int page = 0; page < pageCount; ++page) {
    auto* sheet = new QWidget(pages);
    forms[static_cast<size_t>(page)] = new QFormLayout(sheet);
    pages->addTab(sheet, filter ? FilterPages[page] : BlurPages[page]);
  }
  for (int p = 0; p < ParamCount; ++p) {
    const TParamSpec& spec = ParamSpecs[p];
    if (spec.Filter != filter) continue;
    auto* field = new QComboBox(pages->widget(spec.Page));
    field->setObjectName(QString::fromStdString(FieldName(column, static_cast<TParam>(p))));
    // The field is editable so a value can be typed as well as picked from the list.
    field->setEditable(true);
    // The exit step puts a new text at the top itself.
    field->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& item : ListOf(spec.List)) field->addItem(QString::fromStdString(item));
    // The default text is set before the change handlers below are connected, so it does not call
    // ParametersChanged or update the meaning label.
    field->setEditText(QString::fromStdString(DefaultText(column, static_cast<TParam>(p))));
    field->installEventFilter(this);
    // Fields is indexed by parameter across both kinds. The blur call fills the blur parameters
    // and the filter call the rest of the same array.
    c.Fields[static_cast<size_t>(p)] = field;
    connect(field, &QComboBox::editTextChanged, this, [this] { ParametersChanged(); });
    if (filter) {
      forms[spec.Page]->addRow(spec.Label, field);
      continue;
    }
    // A blur field shows beside it what it means in pixels, as it is typed.
    auto* meaning = new QLabel(pages->widget(spec.Page));
    meaning->setObjectName("Lab" + field->objectName());
    // The minimum width fits a sample text, so the label does not jump in width as the meaning
    // changes.
    meaning->setMinimumWidth(meaning->fontMetrics().horizontalAdvance("\u03c3 = 00.00 px"));
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(meaning);
    forms[spec.Page]->addRow(spec.Label, row);
    c.Meanings[static_cast<size_t>(p)] = meaning;
    const auto param = static_cast<TParam>(p);
    connect(field, &QComboBox::editTextChanged, this, [meaning, param](const QString& text) {
      meaning->setText(QString::fromStdString(PixelMeaning(param, text.toStdString())));
    });
    // Needed because the default text was set before this handler existed.
    meaning->setText(QString::fromStdString(PixelMeaning(param, field->currentText().toStdString())));
  }
  // Gaussian and Tikhonov are the pages chosen at design time.
  pages->setCurrentIndex(filter ? 2 : 1);

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(stat);
  layout->addWidget(pages);
  if (filter) {
    c.BitBSuggest = new QPushButton("Suggest", panel);
    c.BitBSuggest->setObjectName("BitBSuggest" + letter);
    c.BitBSuggest->setToolTip("Choose alpha from the channel's own data (generalised cross-validation)");
    // Like Cancel, it never takes the focus, so clicking it leaves the focus in the field being
    // edited.
    c.BitBSuggest->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(c.BitBSuggest, 0, Qt::AlignRight);
    connect(c.BitBSuggest, &QPushButton::clicked, this, [this, column] { BitBSuggestClick(column); });
  }
  // Switching tabs changes the chosen blur or filter type, so it counts as a parameter change.
  connect(pages, &QTabWidget::currentChanged, this, [this] { ParametersChanged(); });
  if (filter) {
    c.PanelF = panel;
    c.StatF = stat;
    c.PageCtrlF = pages;
  } else {
    c.PanelB = panel;
    c.StatB = stat;
    c.PageCtrlB = pages;
  }
  return panel;
}

void TIRrestore::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shown makes FormShow run at the first show only; a later show keeps the user's edits. Shown is
  // set before FormShow because UpdateFftDimension does nothing while it is false.
  if (Shown) return;
  Shown = true;
  FormShow();
}

// Fills the columns from saved values once the image size has been accepted. For each blur, the
// preset in the settings file comes first, then the saved registry values, then the first-run
// defaults. Filters have no preset. A colour image uses registry channels 1 … 3 in columns 0 … 2;
// any other format uses channel 0 in column 0 alone.
void TIRrestore::FormShow() {
  const int w = SourceImage->GetWidth();
  const int h = SourceImage->GetHeight();
  // Only a side beyond the transform's largest size is refused; the label
  // follows the blurs' margins once the columns are set.
  if (RestoreGrid(w, h, MinRestoreMargin).Nx == 0) {
    FftSize = 0;
    ShowBox(this, QString::fromStdString(ImageSizeErrorText(w, h)), SImageSizeCaption, QMessageBox::Warning);
    // Every run would hand the host a blank image as a success.
    BitBRestore->setEnabled(false);
    return;
  }

  const std::unique_ptr<TIniFile> file = OpenSettingsFile(SettingsFolder);
  const TPreset preset = PresetOf(file.get());
  // Used for reading only here.
  const TRegistrySettings settings;
  auto readBlur = [&](int channel, const char* key, bool usePreset, int& type, float& a, float& b) {
    type = 0;
    a = b = 0;
    // `file` is not null whenever usePreset is true, since PresetOf gives None for a null file.
    if (usePreset) ParseBlurSpec(file->ReadString("BlurParameters", key, ""), type, a, b);
    // Type 0 means the preset was absent or unparsed. a and b are cleared again because
    // ParseBlurSpec may have written them.
    if (type == 0) {
      a = b = 0;
      ReadBlurSettings(settings, channel, type, a, b);
    }
    // Nothing stored: a first run, which should help rather than copy.
    if (type == 0) {
      type = btGaussian;
      a = FirstRunS;
    }
  };
  auto readFilter = [&](int channel, int& type, float& a, float& b) {
    type = 0;
    a = b = 0;
    ReadFilterSettings(settings, channel, type, a, b);
    if (type == 0) {
      type = ftTikhonov;
      a = FirstRunAlpha;
      b = FirstRunBeta;
    }
  };

  int type = 0;
  float a = 0;
  float b = 0;
  if (SourceImage->GetPixelFormat() == pf24bit) {
    ChkBall->setVisible(true);
    ChkBall->setChecked(false);
    const char* keys[] = {"BlurR", "BlurG", "BlurB"};
    for (int column = 0; column < 3; ++column) {
      // A preset counts only when its format matches the image: RGB for colour, GRAY otherwise.
      readBlur(column + 1, keys[column], preset == TPreset::Rgb, type, a, b);
      // The last argument is the exponent digit count passed to FloatToGeneral: 1 for colour, 2
      // for gray.
      SetBlurColumn(column, type, a, b, 1);
    }
    for (int column = 0; column < 3; ++column) {
      readFilter(column + 1, type, a, b);
      SetFilterColumn(column, type, a, b);
    }
    for (int column = 1; column < 3; ++column) {
      Columns[static_cast<size_t>(column)].PanelB->setVisible(true);
      Columns[static_cast<size_t>(column)].PanelF->setVisible(true);
    }
    for (QLabel* stat : {Columns[0].StatB, Columns[0].StatF}) {
      SetBackground(stat, ClRed);
      stat->setText("   Red channel");
    }
  } else {
    ChkBall->setVisible(false);
    readBlur(0, "BlurL", preset == TPreset::Gray, type, a, b);
    SetBlurColumn(0, type, a, b, 2);
    readFilter(0, type, a, b);
    SetFilterColumn(0, type, a, b);
    for (int column = 1; column < 3; ++column) {
      // With the fixed-size layout, hiding these panels shrinks the dialog.
      Columns[static_cast<size_t>(column)].PanelB->setVisible(false);
      Columns[static_cast<size_t>(column)].PanelF->setVisible(false);
    }
    for (QLabel* stat : {Columns[0].StatB, Columns[0].StatF}) {
      SetBackground(stat, ClInfoBk);
      stat->setText("   Gray channel");
    }
  }
  // Puts the margins of the loaded parameters into the dimension label.
  UpdateFftDimension();
  // Activating the layout now makes the fixed size follow the shown and hidden panels before the
  // dialog is painted.
  layout()->activate();
}

// Slots of columns not in use stay value-initialised: for gray, only slot 0 is filled; for colour,
// slots 1 … 3 and not slot 0.
TChannelSet TIRrestore::ChosenParams() const {
  const bool colour = SourceImage->GetPixelFormat() == pf24bit;
  TChannelSet params{};
  for (int column = 0; column < (colour ? 3 : 1); ++column)
    params[static_cast<size_t>(colour ? column + 1 : 0)] = ColumnParams(column);
  return params;
}

void TIRrestore::UpdateFftDimension() {
  // Before the first show, the columns still hold design-time defaults.
  if (!Shown || SourceImage == nullptr) return;
  const TFftGrid grid = RestoreGrid(SourceImage->GetWidth(), SourceImage->GetHeight(),
                                    RestoreMargin(ChosenParams(), SourceImage->GetPixelFormat()));
  // A refused size leaves FftSize and the label as they were.
  if (grid.Nx == 0) return;
  // FftSize takes only the row length, although the label shows both sides of a possibly
  // rectangular grid.
  FftSize = grid.Nx;
  LabFftDim->setText(QString("FFT dimension: %1 x %2").arg(grid.Nx).arg(grid.Ny));
}

void TIRrestore::SetBlurColumn(int column, int type, float a, float b, int exponentDigits) {
  TChannelColumn& c = Columns[static_cast<size_t>(column)];
  auto set = [&](TParam param, float value) {
    // Only the fields of the given type are set; the other pages keep their texts.
    c.Fields[param]->setEditText(QString::fromStdString(FloatToGeneral(value, exponentDigits)));
  };
  switch (type) {
    case btGaussian: set(prGaussianS, a); break;
    case btDefocus: set(prDefocusR, a); break;
    case btMotion: set(prMotionWidth, a); break;
    case btRectangular:
      set(prBoxWidth, a);
      set(prBoxHeight, b);
      break;
    default: break;
  }
  // A type outside btGaussian … btRectangular shows page 0, Identical.
  c.PageCtrlB->setCurrentIndex(type >= btGaussian && type <= btRectangular ? type - 1 : 0);
}

void TIRrestore::SetFilterColumn(int column, int type, float a, float b) {
  TChannelColumn& c = Columns[static_cast<size_t>(column)];
  auto set = [&](TParam param, float value) {
    c.Fields[param]->setEditText(QString::fromStdString(FloatToExponent(value)));
  };
  switch (type) {
    case ftWiener: set(prWienerAlpha, a); break;
    case ftTikhonov:
      set(prTikhonovAlpha, a);
      set(prTikhonovBeta, b);
      break;
    case ftInverse: set(prInverseAlpha, a); break;
    default: break;
  }
  // As for the blurs: an unknown filter type shows the Identical page.
  c.PageCtrlF->setCurrentIndex(type >= ftWiener && type <= ftInverse ? type - 1 : 0);
}

// When checked, the green and blue columns are disabled, their captions take the button colour,
// and they copy red's current pages. Unchecking re-enables them and restores their colours but
// keeps the copied values.
void TIRrestore::ChkBallClick() {
  const bool all = ChkBall->isChecked();
  for (int column = 1; column < 3; ++column) {
    TChannelColumn& c = Columns[static_cast<size_t>(column)];
    c.PanelB->setEnabled(!all);
    c.PanelF->setEnabled(!all);
    const QColor colour = all ? QApplication::palette().color(QPalette::Button) : column == 1 ? ClLime : ClAqua;
    SetBackground(c.StatB, colour);
    SetBackground(c.StatF, colour);
  }
  if (!all) return;
  CopyRedPage(false);
  CopyRedPage(true);
}

void TIRrestore::PageCtrlBRChange() {
  if (ChkBall->isChecked()) CopyRedPage(false);
}

void TIRrestore::PageCtrlFRChange() {
  if (ChkBall->isChecked()) CopyRedPage(true);
}

// Copies red's current page index to both other columns, then only the fields on that page. Other
// pages keep their own texts.
void TIRrestore::CopyRedPage(bool filter) {
  const TChannelColumn& red = Columns[0];
  const int page = filter ? red.PageCtrlF->currentIndex() : red.PageCtrlB->currentIndex();
  for (int column = 1; column < 3; ++column) {
    TChannelColumn& c = Columns[static_cast<size_t>(column)];
    (filter ? c.PageCtrlF : c.PageCtrlB)->setCurrentIndex(page);
    for (int p = 0; p < ParamCount; ++p)
      if (ParamSpecs[p].Filter == filter && ParamSpecs[p].Page == page)
        c.Fields[static_cast<size_t>(p)]->setEditText(red.Fields[static_cast<size_t>(p)]->currentText());
  }
}

void TIRrestore::ChkBapodizationClick() {
  if (ChkBapodization->isChecked()) {
    // Doubling only up to 2048 keeps FftSize at most 4096 (2048 becomes 4096).
    if (FftSize <= 2048) FftSize *= 2;
  } else {
    FftSize /= 2;
  }
  // The label shows a square FftSize × FftSize here, unlike the Nx × Ny of UpdateFftDimension.
  LabFftDim->setText(QString("FFT dimension: %1 x %1").arg(FftSize));
}

void TIRrestore::BitBCancelClick() {
  // During a run Cancel only asks for the stop, and the dialog stays open.
  if (FRunning) {
    StopRequested = true;
    return;
  }
  reject();
}

void TIRrestore::reject() {
  // Esc and the window's close button stop a run rather than close.
  if (FRunning) {
    StopRequested = true;
    return;
  }
  // Set before closing for the same reason as in the destructor: closing moves the focus, and the
  // fields' exit steps must not run.
  Closing = true;
  QDialog::reject();
}
