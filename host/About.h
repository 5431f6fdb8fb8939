#pragma once

// TAboutBox: the program's title, its version and a few words about it.

#include <QDialog>
#include <QLabel>

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Comments = nullptr;
};
