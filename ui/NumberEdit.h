#pragma once

// Number fields that judge what was typed when the field is left (or Enter is
// pressed), never per keystroke (the value, and valueChanged, follow then):
// letters are not dropped and a number outside the range is not cut while it
// is being typed. A text that is no number of the range marks the field (red,
// with the reason as its tool tip) and stays as typed; the dialog's Ok asks
// RefuseBadNumbers before it runs anything.

#include "ui/Export.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

#include <functional>
#include <optional>

// What the checked number fields share.
class TESK_UI_API TCheckedField {
 public:
  virtual ~TCheckedField() = default;
  // The text is no acceptable number now.
  virtual bool Invalid() const = 0;
  // Why, in words ("'5x2' is not a whole number from 0 to 100").
  virtual QString Problem() const = 0;
  // Judges the text now, as leaving the field does: a good one becomes the
  // value, a bad one marks the field. True when the text is good.
  virtual bool Commit() = 0;
};

// A spin box (QSpinBox: whole numbers, QDoubleSpinBox: any number) judged on leaving.
template <class TBase>
class TESK_UI_API TNumberEdit : public TBase, public TCheckedField {
 public:
  explicit TNumberEdit(QWidget* parent = nullptr);

  // Turns a number typed outside the range into the value the field takes
  // when it is left; without it such a number marks the field.
  std::function<double(double typed)> Correct;

  bool Invalid() const override;
  QString Problem() const override;
  bool Commit() override;
  QValidator::State validate(QString& input, int& pos) const override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::optional<double> Typed() const;
  QString Bare() const;
};

using TIntEdit = TNumberEdit<QSpinBox>;
using TFloatEdit = TNumberEdit<QDoubleSpinBox>;

// Judges every shown checked field of `dialog`; for the first whose text is
// no fitting number, says so in a box naming the field (its accessible name)
// and gives it the focus. True when one was found: the caller then runs nothing.
TESK_UI_API bool RefuseBadNumbers(QWidget* dialog);
