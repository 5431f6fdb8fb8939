/*
 * Builds pieces that dialogs share: buttons, the bottom progress-and-buttons row, and labels that
 * also give their field an accessible name. Each widget gets an object name, so dialogs and tests
 * can find it by name.
 */
#include "DialogParts.h"

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// The returned layout has no parent. The caller must add it to the dialog's own layout. The
// progress bar's stretch of 1 takes all spare width, so the buttons keep their natural size.
TOkCancelRow NewOkCancelRow(QWidget* dialog) {
  TOkCancelRow row;
  row.Button1 = new QPushButton("Ok", dialog);
  row.Button1->setObjectName("Button1");
  row.Button1->setDefault(true);
  row.Button2 = new QPushButton("Cancel", dialog);
  row.Button2->setObjectName("Button2");
  row.ProgressBar1 = new QProgressBar(dialog);
  row.ProgressBar1->setObjectName("ProgressBar1");
  row.ProgressBar1->setRange(0, 100);
  row.ProgressBar1->setValue(0);
  row.ProgressBar1->setTextVisible(false);
  row.Layout = new QHBoxLayout;
  row.Layout->addWidget(row.ProgressBar1, 1);
  row.Layout->addWidget(row.Button1);
  row.Layout->addWidget(row.Button2);
  return row;
}

// Trims both before and after removing ':', so " &Width : " becomes "Width :", then "Width ", then
// "Width".
QString AccessibleCaption(QString caption) {
  caption.remove('&');
  caption = caption.trimmed();
  if (caption.endsWith(':')) caption.chop(1);
  return caption.trimmed();
}

QLabel* NewCaption(const QString& caption, QWidget* field, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setBuddy(field);
  if (field->accessibleName().isEmpty()) field->setAccessibleName(AccessibleCaption(caption));
  return label;
}
