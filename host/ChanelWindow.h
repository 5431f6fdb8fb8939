#pragma once

// TChanel: merges three gray pictures into one colour picture (red, green,
// blue), or four into a CMYK picture (cyan, magenta, yellow and a black
// plane), chosen among the 8-bit image windows open when it was made. After
// "Merge" the caller takes the merged picture and, for CMYK, its black plane.

#include "RadioGroup.h"

#include "Biggraphics/Biggraphics.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <vector>

class TChanel : public QDialog {
  Q_OBJECT

 public:
  // An 8-bit picture to choose, under its window's caption; held by
  // reference count, so its window may close meanwhile.
  struct TChoice {
    QString Caption;
    std::shared_ptr<const TBigBitmap> Image;
  };

  // `choices` from the back-most window to the active one.
  TChanel(QWidget* parent, std::vector<TChoice> choices);

  TRadioGroup* RadioGroup1 = nullptr;  // "RGB", "CMYK"
  QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr;
  QLabel* Label4 = nullptr;  // "BlacK"
  QPushButton* Button1 = nullptr;  // "Merge"
  QPushButton* Button2 = nullptr;  // "Cancel"

  // After "Merge": the merged picture, and the black plane of a CMYK merge.
  const TBigBitmap* Merged() const { return FMerged.get(); }
  const TBigBitmap* BlackPlane() const { return FBlack.get(); }
  bool Cmyk() const { return RadioGroup1->ItemIndex() == 1; }

  void RadioGroup1Click();
  void Button1Click();

 private:
  const TBigBitmap& Chosen(const QComboBox* box) const;

  std::vector<TChoice> FChoices;
  std::unique_ptr<TBigBitmap> FMerged;
  std::shared_ptr<const TBigBitmap> FBlack;
};
