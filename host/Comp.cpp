/*
 * Builds the JPEG quality dialog in code: a 1 to 100 slider with labels at its ends, a spin box
 * over the same range, and Ok, Cancel and help buttons in a grid. Two handlers copy each control's
 * value into the other, and Quality reads only the slider, so the two must stay in step. Ok
 * accepts only when RefuseBadNumbers lets it.
 */
#include "Comp.h"

#include "ui/Help.h"
#include "ui/NumberEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace {

constexpr int MinQuality = 1;
constexpr int MaxQuality = 100;
// Both controls start at 50.
constexpr int StartQuality = 50;

}  // namespace

TCompress::TCompress(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("Compress");
  setWindowTitle("High Value - Better Quality");

  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setRange(MinQuality, MaxQuality);
  TrackBar1->setValue(StartQuality);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setTickInterval(10);
  Label1 = new QLabel(QString::number(MinQuality), this);
  Label1->setObjectName("Label1");
  Label2 = new QLabel(QString::number(MaxQuality), this);
  Label2->setObjectName("Label2");

  SpinEdit1 = new TIntEdit(this);
  SpinEdit1->setObjectName("SpinEdit1");
  SpinEdit1->setRange(MinQuality, MaxQuality);
  SpinEdit1->setValue(StartQuality);
  SpinEdit1->setSingleStep(5);
  SpinEdit1->setAccessibleName("JPEG quality");
  TrackBar1->setAccessibleName("JPEG quality bar");

  Button1 = new QPushButton("Ok", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");

  auto* layout = new QGridLayout(this);
  layout->addWidget(TrackBar1, 0, 0, 1, 3);
  layout->addWidget(Label1, 1, 0, Qt::AlignLeft);
  layout->addWidget(Label2, 1, 2, Qt::AlignRight);
  layout->addWidget(SpinEdit1, 2, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(NewHelpButton(this, "jpeg-quality"));
  layout->addLayout(buttons, 2, 1, 1, 2);

  // Copying back and forth ends after one round, because Qt emits valueChanged only when setValue
  // really changes the value.
  connect(TrackBar1, &QSlider::valueChanged, this, &TCompress::TrackBar1Change);
  connect(SpinEdit1, &QSpinBox::valueChanged, this, &TCompress::SpinEdit1Change);
  connect(Button1, &QPushButton::clicked, this, [this] {
    // Accepts only when RefuseBadNumbers answers false; otherwise the dialog stays open.
    if (!RefuseBadNumbers(this)) accept();
  });
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// The slider answers; the two handlers keep the spin box equal to it.
int TCompress::Quality() const { return TrackBar1->value(); }

void TCompress::TrackBar1Change() { SpinEdit1->setValue(TrackBar1->value()); }

void TCompress::SpinEdit1Change() { TrackBar1->setValue(SpinEdit1->value()); }
