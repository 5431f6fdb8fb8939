#include "NumberEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#include <cmath>

namespace {

// Marks or clears the field: a light red base and the reason as tool tip.
void Mark(QAbstractSpinBox& field, bool bad, const QString& problem) {
  if (field.property("invalid").toBool() == bad) return;
  field.setProperty("invalid", bad);
  QPalette palette = field.palette();
  if (bad) {
    palette.setColor(QPalette::Base, QColor(255, 205, 205));
  } else {
    palette = QPalette();
  }
  field.setPalette(palette);
  field.setToolTip(bad ? problem : QString());
}

bool IsEnter(const QKeyEvent& event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }

QString Bare(const QAbstractSpinBox& field, const QString& prefix, const QString& suffix) {
  QString text = field.text();
  if (!prefix.isEmpty() && text.startsWith(prefix)) text.remove(0, prefix.size());
  if (!suffix.isEmpty() && text.endsWith(suffix)) text.chop(suffix.size());
  return text.trimmed();
}

}  // namespace

TIntEdit::TIntEdit(QWidget* parent) : QSpinBox(parent) {
  setKeyboardTracking(false);
  connect(this, &QSpinBox::textChanged, this, [this] {
    if (!Invalid()) Mark(*this, false, {});
  });
}

std::optional<long long> TIntEdit::Typed() const {
  bool ok = false;
  const long long value = Bare(*this, prefix(), suffix()).toLongLong(&ok);
  return ok ? std::optional<long long>(value) : std::nullopt;
}

bool TIntEdit::Invalid() const {
  const std::optional<long long> typed = Typed();
  return !typed || *typed < minimum() || *typed > maximum();
}

QString TIntEdit::Problem() const {
  return "'" + Bare(*this, prefix(), suffix()) + "' is not a whole number from " + QString::number(minimum()) +
         " to " + QString::number(maximum());
}

QValidator::State TIntEdit::validate(QString& input, int& pos) const {
  // Anything may be typed; the text is judged when the field is left.
  const QValidator::State state = QSpinBox::validate(input, pos);
  return state == QValidator::Acceptable ? state : QValidator::Intermediate;
}

bool TIntEdit::Commit() {
  const std::optional<long long> typed = Typed();
  if (typed && Invalid() && Correct) {
    setValue(Correct(*typed));
    lineEdit()->setText(textFromValue(value()));
  }
  const bool bad = Invalid();
  if (!bad) interpretText();
  Mark(*this, bad, Problem());
  return !bad;
}

void TIntEdit::focusOutEvent(QFocusEvent* event) {
  if (Commit()) {
    QSpinBox::focusOutEvent(event);
  } else {
    // The base would put the last good value back; the typed text stays to be mended.
    QWidget::focusOutEvent(event);
  }
}

void TIntEdit::keyPressEvent(QKeyEvent* event) {
  if (IsEnter(*event) && !Commit()) {
    event->ignore();  // the dialog's default button runs and refuses
    return;
  }
  QSpinBox::keyPressEvent(event);
}

TFloatEdit::TFloatEdit(QWidget* parent) : QDoubleSpinBox(parent) {
  setKeyboardTracking(false);
  connect(this, &QDoubleSpinBox::textChanged, this, [this] {
    if (!Invalid()) Mark(*this, false, {});
  });
}

std::optional<double> TFloatEdit::Typed() const {
  QString text = Bare(*this, prefix(), suffix());
  bool ok = false;
  double value = locale().toDouble(text, &ok);
  if (!ok) value = text.toDouble(&ok);
  return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

bool TFloatEdit::Invalid() const {
  const std::optional<double> typed = Typed();
  return !typed || *typed < minimum() || *typed > maximum();
}

QString TFloatEdit::Problem() const {
  return "'" + Bare(*this, prefix(), suffix()) + "' is not a number from " + QString::number(minimum()) + " to " +
         QString::number(maximum());
}

QValidator::State TFloatEdit::validate(QString& input, int& pos) const {
  const QValidator::State state = QDoubleSpinBox::validate(input, pos);
  return state == QValidator::Acceptable ? state : QValidator::Intermediate;
}

bool TFloatEdit::Commit() {
  const bool bad = Invalid();
  if (!bad) interpretText();
  Mark(*this, bad, Problem());
  return !bad;
}

void TFloatEdit::focusOutEvent(QFocusEvent* event) {
  if (Commit()) {
    QDoubleSpinBox::focusOutEvent(event);
  } else {
    QWidget::focusOutEvent(event);
  }
}

void TFloatEdit::keyPressEvent(QKeyEvent* event) {
  if (IsEnter(*event) && !Commit()) {
    event->ignore();
    return;
  }
  QDoubleSpinBox::keyPressEvent(event);
}

bool RefuseBadNumbers(QWidget* dialog) {
  for (QAbstractSpinBox* box : dialog->findChildren<QAbstractSpinBox*>()) {
    auto* field = dynamic_cast<TCheckedField*>(box);
    if (field == nullptr || !box->isVisibleTo(dialog) || !box->isEnabled() || field->Commit()) continue;
    box->setFocus();
    const QString name = box->accessibleName().isEmpty() ? QString() : box->accessibleName() + ": ";
    QMessageBox::warning(dialog, dialog->windowTitle(), name + field->Problem());
    return true;
  }
  return false;
}
