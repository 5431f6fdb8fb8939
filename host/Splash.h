#pragma once

// TSplashForm: the window shown while the program starts, with a picture and
// a status line that tells which plug-in library is being examined.

#include <QLabel>
#include <QWidget>

class TSplashForm : public QWidget {
  Q_OBJECT

 public:
  TSplashForm();

  QLabel* Image1 = nullptr;
  QLabel* StaticText1 = nullptr;

  // Shows `text` in the status line at once.
  void SetStatus(const QString& text);
};
