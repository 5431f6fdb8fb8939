#pragma once

// A radio group: a captioned box of exclusive choices laid out in columns,
// whose chosen item is its ItemIndex (-1 for none), a property the form
// storage keeps.

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class TRadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex NOTIFY Click)

 public:
  TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

  int ItemIndex() const;
  void SetItemIndex(int index);
  QButtonGroup* Buttons = nullptr;

 signals:
  void Click();
};
