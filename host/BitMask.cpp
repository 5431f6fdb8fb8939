/*
 * Builds the bit-mask dialog: sixteen check boxes, one per bit, set from the starting mask and
 * kept in FBits by bit number, so that Mask reads them back. The new-window box is checked and
 * hidden when only a new window will do, and OK and Cancel accept or reject.
 */
#include "BitMask.h"

#include "ui/Help.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfmBitmask::TfmBitmask(QWidget* parent, uint16_t mask, bool newWindowOnly) : QDialog(parent) {
  setObjectName("fmBitmask");
  setWindowTitle("Select Visible Bit Fields");
  auto* bits = new QGridLayout;
  // Bit 15 lands in row 0, column 0 (top left), bit 8 in row 0, column 7, bit 7 in row 1, column
  // 0, and bit 0 in row 1, column 7.
  for (int bit = 0; bit < 16; ++bit) {
    auto* box = new QCheckBox(QString::number(bit), this);
    // Object names count down: bit 0 is CheckBox17 and bit 15 is CheckBox2.
    box->setObjectName(QString("CheckBox%1").arg(17 - bit));
    box->setChecked((mask >> bit & 1) != 0);
    // Highest bit first, two rows of eight, as the bits are written.
    bits->addWidget(box, bit < 8 ? 1 : 0, 7 - bit % 8);
    FBits[bit] = box;
  }
  cbNewWindow = new QCheckBox("put in a new Window", this);
  cbNewWindow->setObjectName("cbNewWindow");
  if (newWindowOnly) {
    cbNewWindow->setChecked(true);
    cbNewWindow->hide();
  }
  Button1 = new QPushButton("Ok", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cbNewWindow);
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(NewHelpButton(this, "sixteen-bit"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bits);
  layout->addLayout(buttons);
  // The dialog is fixed at its layout's size hint, so it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

uint16_t TfmBitmask::Mask() const {
  // For example, checked boxes 0 and 3 give 1 + 8 = 9.
  uint16_t mask = 0;
  for (int bit = 0; bit < 16; ++bit)
    if (FBits[bit]->isChecked()) mask |= static_cast<uint16_t>(1u << bit);
  return mask;
}
