#pragma once

// Small parts that several dialogs share.

#include "ui/Export.h"

#include <QHBoxLayout>
#include <QLabel>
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

// A push button named `name` that Enter in one of the dialog's fields never
// presses (it is not an automatic default).
TESK_UI_API QPushButton* NewButton(QWidget* parent, const char* name, const char* caption);

// A label showing `caption` for `field`: its buddy, and the field's name for
// assistive technology (the caption without "&" and the closing ":") unless
// the field already has one.
TESK_UI_API QLabel* NewCaption(const QString& caption, QWidget* field, QWidget* parent);
// The caption as a field's accessible name: "&Width:" gives "Width".
TESK_UI_API QString AccessibleCaption(QString caption);
