#pragma once

// TCompress: asks for the quality a JPEG file is written with, 1 (smallest
// file) to 100 (best picture), on a track bar and a spin box that follow each
// other.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

class TCompress : public QDialog {
  Q_OBJECT

 public:
  explicit TCompress(QWidget* parent = nullptr);

  // The chosen quality: the track bar's position.
  int Quality() const;

  // Controls, named as on the form.
  QSlider* TrackBar1 = nullptr;
  QSpinBox* SpinEdit1 = nullptr;
  QLabel* Label1 = nullptr;  // "1" under the bar's left end
  QLabel* Label2 = nullptr;  // "100" under its right end
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

  // Event handlers.
  void TrackBar1Change();
  void SpinEdit1Change();
};
