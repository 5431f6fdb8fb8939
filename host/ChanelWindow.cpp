/*
 * Builds the merge dialog from the list of 8-bit choices and fills four combo boxes with the same
 * captions. When "Merge" is pressed, it checks that every box in use names a picture of the first
 * box's size, then interleaves the first three boxes into a new 24-bit picture. The radio group
 * decides whether the fourth box takes part; in CMYK mode its picture is not merged but kept aside
 * by shared pointer as the black plane. The caller reads Merged and BlackPlane once the dialog has
 * been accepted.
 */
#include "ChanelWindow.h"

#include "imaging/RGBChan.h"

#include "ui/Help.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

TChanel::TChanel(QWidget* parent, std::vector<TChoice> choices) : QDialog(parent), FChoices(std::move(choices)) {
  setObjectName("Chanel");
  setWindowTitle("Channels");
  RadioGroup1 = new TRadioGroup("", {"RGB", "CMYK"}, 2, this);
  RadioGroup1->setObjectName("RadioGroup1");
  RadioGroup1->SetItemIndex(0);
  // Each box lists the captions in FChoices order, so a box's current index is also the index into
  // FChoices that Chosen reads.
  auto combo = [this](const char* name) {
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    for (const TChoice& choice : FChoices) box->addItem(choice.Caption);
    box->setCurrentIndex(0);
    return box;
  };
  ComboBox1 = combo("ComboBox1");
  ComboBox2 = combo("ComboBox2");
  ComboBox3 = combo("ComboBox3");
  ComboBox4 = combo("ComboBox4");
  Label4 = new QLabel("BlacK", this);
  Label4->setObjectName("Label4");
  Label4->setBuddy(ComboBox4);
  auto* fields = new QFormLayout;
  fields->addRow("Red/Cyan", ComboBox1);
  fields->addRow("Green/Magenta", ComboBox2);
  fields->addRow("Blue/Yelow", ComboBox3);
  fields->addRow(Label4, ComboBox4);
  Button1 = new QPushButton("Merge", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(NewHelpButton(this, "channels"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RadioGroup1);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  connect(RadioGroup1, &TRadioGroup::Click, this, &TChanel::RadioGroup1Click);
  connect(Button1, &QPushButton::clicked, this, &TChanel::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // Run once by hand so the black row starts in step with the initial RGB choice: index 0 disables
  // Label4 and ComboBox4.
  RadioGroup1Click();
}

void TChanel::RadioGroup1Click() {
  Label4->setEnabled(Cmyk());
  ComboBox4->setEnabled(Cmyk());
}

const TBigBitmap& TChanel::Chosen(const QComboBox* box) const {
  return *FChoices.at(static_cast<size_t>(box->currentIndex())).Image;
}

void TChanel::Button1Click() {
  // With no choices every box has index -1, which becomes a huge size_t in Chosen and makes at()
  // throw, so the merge stops here.
  if (FChoices.empty()) {
    QMessageBox::information(this, windowTitle(), "There are no 8-bit pictures to merge.");
    return;
  }
  std::vector<QComboBox*> boxes = {ComboBox1, ComboBox2, ComboBox3};
  if (Cmyk()) boxes.push_back(ComboBox4);
  const TBigBitmap& first = Chosen(ComboBox1);
  for (QComboBox* box : boxes) {
    const TBigBitmap& image = Chosen(box);
    if (image.GetWidth() == first.GetWidth() && image.GetHeight() == first.GetHeight()) continue;
    QMessageBox::warning(this, windowTitle(),
                         QString("The channels must be of one size: \"%1\" is %2 x %3, \"%4\" is %5 x %6.")
                             .arg(ComboBox1->currentText())
                             .arg(first.GetWidth())
                             .arg(first.GetHeight())
                             .arg(box->currentText())
                             .arg(image.GetWidth())
                             .arg(image.GetHeight()));
    return;
  }
  auto merged = std::make_unique<TBigBitmap>();
  merged->Allocate(pf24bit, first.GetWidth(), first.GetHeight(), nullptr);
  // The boxes fill byte offsets 2, 1 and 0 of each 24-bit pixel in turn, the reverse of their
  // on-screen order.
  InsertChannel(*merged, first, 2);
  InsertChannel(*merged, Chosen(ComboBox2), 1);
  InsertChannel(*merged, Chosen(ComboBox3), 0);
  FMerged = std::move(merged);
  // Only the shared pointer is kept, so the black plane outlives its window closing before the
  // caller reads it.
  if (Cmyk()) FBlack = FChoices.at(static_cast<size_t>(ComboBox4->currentIndex())).Image;
  accept();
}
