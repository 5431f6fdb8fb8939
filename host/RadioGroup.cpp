#include "RadioGroup.h"

#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent) {
  Buttons = new QButtonGroup(this);
  auto* grid = new QGridLayout(this);
  // Items run down the first column, then the next, as the items of a
  // multi-column radio group do.
  const int rows = (static_cast<int>(items.size()) + columns - 1) / std::max(columns, 1);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    Buttons->addButton(button, i);
    grid->addWidget(button, i % rows, i / rows);
  }
  connect(Buttons, &QButtonGroup::idClicked, this, &TRadioGroup::Click);
}

int TRadioGroup::ItemIndex() const { return Buttons->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* button = Buttons->button(index)) button->setChecked(true);
}
