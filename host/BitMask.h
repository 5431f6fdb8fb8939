#pragma once

// TfmBitmask: which bits of a 16-bit image's values are shown. Check box "n"
// stands for bit n of the mask; the dialog starts from the image's mask and
// hands back the one the user ticked, and whether a new 8-bit window is wanted
// instead of a new view of the same image.

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include <array>
#include <cstdint>

inline const char* const SBitMaskCaption = "Scaled 16bit to 8bit by bit mask";

class TfmBitmask : public QDialog {
  Q_OBJECT

 public:
  // `mask`: the bits ticked at first. `newWindowOnly`: the display cannot show
  // an arbitrary mask, so "put in a new Window" is hidden and checked.
  TfmBitmask(QWidget* parent, uint16_t mask, bool newWindowOnly);

  // The sum of 2^n over the checked boxes "n".
  uint16_t Mask() const;
  // Check box "n" (CheckBox17 is "0", CheckBox16 "1", … CheckBox2 "15").
  QCheckBox* BitBox(int bit) const { return FBits[bit]; }

  QCheckBox* cbNewWindow = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

 private:
  std::array<QCheckBox*, 16> FBits{};
};
