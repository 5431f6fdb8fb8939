#pragma once

// Small parts that several dialogs share.

#include "ui/Export.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

// The bottom row of a dialog that runs something: a progress bar (0 … 100, at
// 0) and the buttons "Ok" (the default) and "Cancel", named ProgressBar1,
// Button1 and Button2 as on the forms.
struct TOkCancelRow {
  QHBoxLayout* Layout = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
};

TESK_UI_API TOkCancelRow NewOkCancelRow(QWidget* dialog);
