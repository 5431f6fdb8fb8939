/*
 * Implements spin boxes that let any text be typed and judge it only in Commit, which runs on
 * leaving the field, on Enter, or from RefuseBadNumbers. Typed strips prefix and suffix and parses
 * the rest, Invalid compares the result with the range, and Commit applies Correct to an
 * out-of-range number, hands good text to the base and marks or clears the field. The mark lives
 * in the dynamic property "invalid", so Mark changes palette and tool tip only when that state
 * flips.
 */
#include "NumberEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#include <cmath>
#include <type_traits>

namespace {

// Marks or clears the field: a light red base and the reason as tool tip.
void Mark(QAbstractSpinBox& field, bool bad, const QString& problem) {
  // Returning on an unchanged state keeps the palette and tool tip from being reset on every
  // keystroke.
  if (field.property("invalid").toBool() == bad) return;
  field.setProperty("invalid", bad);
  // A default palette, set when clearing, gives the field back its usual colours.
  QPalette palette;
  if (bad) {
    palette = field.palette();
    palette.setColor(QPalette::Base, QColor(255, 205, 205));
  }
  field.setPalette(palette);
  field.setToolTip(bad ? problem : QString());
}

bool IsEnter(const QKeyEvent& event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }

}  // namespace

template <class TBase>
TNumberEdit<TBase>::TNumberEdit(QWidget* parent) : TBase(parent) {
  // Without keyboard tracking the base emits valueChanged only when the text is taken, not per
  // keystroke.
  this->setKeyboardTracking(false);
  // A mark is cleared as soon as the edited text is good again; a bad text is only marked by
  // Commit.
  QObject::connect(this, &TBase::textChanged, this, [this] {
    if (!Invalid()) Mark(*this, false, {});
  });
}

template <class TBase>
QString TNumberEdit<TBase>::Bare() const {
  QString text = this->text();
  // With prefix "$" the text "$ 12 " becomes "12".
  if (!this->prefix().isEmpty() && text.startsWith(this->prefix())) text.remove(0, this->prefix().size());
  if (!this->suffix().isEmpty() && text.endsWith(this->suffix())) text.chop(this->suffix().size());
  return text.trimmed();
}

template <class TBase>
std::optional<double> TNumberEdit<TBase>::Typed() const {
  const QString text = Bare();
  bool ok = false;
  double value = 0;
  if constexpr (std::is_same_v<TBase, QSpinBox>) {
    // Whole numbers only: "2.5" or "5x2" fail, ok stays false and Typed gives nothing.
    value = static_cast<double>(text.toLongLong(&ok));
  } else {
    // With a locale whose decimal mark is a comma, "1,5" parses here and "1.5" fails, then parses
    // in C format below.
    value = this->locale().toDouble(text, &ok);
    if (!ok) value = text.toDouble(&ok);
  }
  // Text such as "inf" parses but is not finite, so it counts as no number.
  return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

template <class TBase>
bool TNumberEdit<TBase>::Invalid() const {
  const std::optional<double> typed = Typed();
  return !typed || *typed < this->minimum() || *typed > this->maximum();
}

template <class TBase>
QString TNumberEdit<TBase>::Problem() const {
  const char* kind = std::is_same_v<TBase, QSpinBox> ? "' is not a whole number from " : "' is not a number from ";
  return "'" + Bare() + kind + QString::number(this->minimum()) + " to " + QString::number(this->maximum());
}

template <class TBase>
QValidator::State TNumberEdit<TBase>::validate(QString& input, int& pos) const {
  // Anything may be typed; the text is judged when the field is left.
  const QValidator::State state = TBase::validate(input, pos);
  // Invalid from the base becomes Intermediate, so the typed text is kept instead of refused.
  return state == QValidator::Acceptable ? state : QValidator::Intermediate;
}

template <class TBase>
bool TNumberEdit<TBase>::Commit() {
  const std::optional<double> typed = Typed();
  // Range 0 to 100 and 150 typed: if Correct returns 100, the value and text become 100 and the
  // checks below see a good text.
  if (typed && Invalid() && Correct) {
    this->setValue(Correct(*typed));
    this->lineEdit()->setText(this->textFromValue(this->value()));
  }
  const bool bad = Invalid();
  // The base takes the text as its value, emitting valueChanged.
  if (!bad) this->interpretText();
  Mark(*this, bad, Problem());
  return !bad;
}

template <class TBase>
void TNumberEdit<TBase>::focusOutEvent(QFocusEvent* event) {
  if (Commit()) {
    TBase::focusOutEvent(event);
  } else {
    // The base would put the last good value back; the typed text stays to be mended.
    QWidget::focusOutEvent(event);
  }
}

template <class TBase>
void TNumberEdit<TBase>::keyPressEvent(QKeyEvent* event) {
  if (IsEnter(*event) && !Commit()) {
    event->ignore();  // the dialog's default button runs and refuses
    return;
  }
  TBase::keyPressEvent(event);
}

template class TESK_UI_API TNumberEdit<QSpinBox>;
template class TESK_UI_API TNumberEdit<QDoubleSpinBox>;

bool RefuseBadNumbers(QWidget* dialog) {
  for (QAbstractSpinBox* box : dialog->findChildren<QAbstractSpinBox*>()) {
    auto* field = dynamic_cast<TCheckedField*>(box);
    // Commit runs on each shown, enabled checked field in turn, so good ones take their value too;
    // the loop stops at the first bad one.
    if (field == nullptr || !box->isVisibleTo(dialog) || !box->isEnabled() || field->Commit()) continue;
    box->setFocus();
    const QString name = box->accessibleName().isEmpty() ? QString() : box->accessibleName() + ": ";
    QMessageBox::warning(dialog, dialog->windowTitle(), name + field->Problem());
    return true;
  }
  return false;
}
