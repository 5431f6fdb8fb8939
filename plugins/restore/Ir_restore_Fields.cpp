// The parameter fields (their table is Ir_restore_Params): the colour they take on focus, the exit
// step with its error box and copy to the other channels, and the check of
// every chosen field before a run.

#include "Ir_restore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QTabWidget>

#include <algorithm>

namespace {

const QColor ClYellow(255, 255, 0);

}  // namespace

bool TIRrestore::Locate(const QWidget* widget, int& column, TParam& param) const {
  for (column = 0; column < 3; ++column)
    for (int p = 0; p < ParamCount; ++p) {
      const QComboBox* field = Columns[static_cast<size_t>(column)].Fields[static_cast<size_t>(p)];
      if (widget != nullptr && (widget == field || field->isAncestorOf(widget))) {
        param = static_cast<TParam>(p);
        return true;
      }
    }
  return false;
}

bool TIRrestore::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QComboBox*>(watched);
  if (field == nullptr || Closing) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) {
    FieldEnter(field);
  } else if (event->type() == QEvent::FocusOut) {
    // Only a move to another control of the dialog leaves a field: the
    // window losing the activation (to a box) or the field's own drop-down
    // list does not.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !FRunning) {
      // After the focus has moved, so the box and the way back into the
      // field do not fight the move in progress. A field that a check has
      // meanwhile taken back into the focus has had its box.
      QMetaObject::invokeMethod(
          field, [this, field] {
            if (!Closing && !FRunning && isVisible() && QApplication::focusWidget() != field) FieldExit(field);
          },
          Qt::QueuedConnection);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TIRrestore::SetFieldColour(QComboBox* field, const QColor& colour) {
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, colour);
  field->setPalette(palette);
}

void TIRrestore::FieldEnter(QComboBox* field) { SetFieldColour(field, ClYellow); }

bool TIRrestore::FieldExit(QComboBox* field) {
  int column = 0;
  TParam param = prGaussianS;
  if (!Locate(field, column, param)) return true;
  const QString text = field->currentText();
  if (!text.isEmpty()) {
    if (field->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
      field->insertItem(0, text);
      field->setEditText(text);
    }
    const std::string problem = FieldProblem(column, param);
    if (!problem.empty()) {
      ShowFieldBox(column, param, problem);
      return false;
    }
  }
  if (column == 0 && ChkBall->isChecked())
    for (int other = 1; other < 3; ++other) Columns[static_cast<size_t>(other)].Fields[param]->setEditText(text);
  SetFieldColour(field, QApplication::palette().color(QPalette::Base));
  return true;
}

std::string TIRrestore::FieldProblem(int column, TParam param) const {
  const std::string text = Columns[static_cast<size_t>(column)].Fields[param]->currentText().toStdString();
  float value = 0;
  if (!TextToFloat(text, value)) return FieldErrorText(param, text);
  return RangeErrorText(param, text, value, std::max(SourceImage->GetWidth(), SourceImage->GetHeight()));
}

void TIRrestore::ShowFieldBox(int column, TParam param, const std::string& text) {
  QComboBox* field = Columns[static_cast<size_t>(column)].Fields[param];
  ShowBox(this, QString::fromStdString(text), QString::fromStdString(CaptionOf(column, param)),
          QMessageBox::Critical);
  // The field's page may be hidden behind another one of its column.
  QTabWidget* pages = ParamSpecs[param].Filter ? Columns[static_cast<size_t>(column)].PageCtrlF
                                               : Columns[static_cast<size_t>(column)].PageCtrlB;
  pages->setCurrentIndex(ParamSpecs[param].Page);
  field->setFocus(Qt::OtherFocusReason);
  SetFieldColour(field, ClYellow);
}

bool TIRrestore::CheckFields() {
  int column = 0;
  TParam param = prGaussianS;
  if (Locate(QApplication::focusWidget(), column, param) &&
      !FieldExit(Columns[static_cast<size_t>(column)].Fields[param]))
    return false;
  const int columns = SourceImage->GetPixelFormat() == pf24bit ? 3 : 1;
  for (column = 0; column < columns; ++column) {
    const TChannelColumn& c = Columns[static_cast<size_t>(column)];
    for (int p = 0; p < ParamCount; ++p) {
      const TParamSpec& spec = ParamSpecs[p];
      const int page = spec.Filter ? c.PageCtrlF->currentIndex() : c.PageCtrlB->currentIndex();
      if (spec.Page != page) continue;
      const std::string problem = FieldProblem(column, static_cast<TParam>(p));
      if (!problem.empty()) {
        ShowFieldBox(column, static_cast<TParam>(p), problem);
        return false;
      }
    }
  }
  return true;
}
