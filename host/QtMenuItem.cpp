/*
 * Adapts the Qt menu bar to the TMenuItem interface. The root has no action and its children live
 * in the menu bar; every other entry wraps a QAction whose menu, if any, holds its children.
 * Wrappers are made on first access and kept in the parent's FChildren, so the same action reached
 * through the same parent yields the same wrapper, owned by that parent.
 */
#include "QtMenuItem.h"

#include <QMenu>

TQtMenuItem::TQtMenuItem(QMenuBar* menuBar) : FMenuBar(menuBar) {}

TQtMenuItem::TQtMenuItem(QAction* action, QMenuBar* menuBar) : FAction(action), FMenuBar(menuBar) {}

TQtMenuItem::~TQtMenuItem() = default;

std::string TQtMenuItem::GetCaption() const { return FAction ? FAction->text().toStdString() : std::string(); }

// Reading entries passes false, so only Add turns a command into a submenu; a command without a
// menu returns null and reads as having no children.
QWidget* TQtMenuItem::Container(bool create) {
  if (FAction == nullptr) return FMenuBar;
  if (FAction->menu() == nullptr && create) {
    auto* menu = new QMenu(FAction->text(), FMenuBar);
    FAction->setMenu(menu);
  }
  return FAction->menu();
}

TQtMenuItem* TQtMenuItem::Wrap(QAction* action) {
  std::unique_ptr<TQtMenuItem>& item = FChildren[action];
  if (!item) item.reset(new TQtMenuItem(action, FMenuBar));
  return item.get();
}

int TQtMenuItem::Count() const {
  QWidget* container = const_cast<TQtMenuItem*>(this)->Container(false);
  return container ? static_cast<int>(container->actions().size()) : 0;
}

TMenuItem* TQtMenuItem::Items(int index) {
  QWidget* container = Container(false);
  if (container == nullptr || index < 0 || index >= container->actions().size()) return nullptr;
  return Wrap(container->actions().at(index));
}

TMenuItem* TQtMenuItem::Add(const std::string& caption) {
  const QString text = QString::fromStdString(caption);
  QAction* action = nullptr;
  if (FAction == nullptr) {
    action = FMenuBar->addMenu(text)->menuAction();
  } else {
    auto* menu = static_cast<QMenu*>(Container(true));
    action = menu->addAction(text);
  }
  return Wrap(action);
}

// Removes the action and inserts it before the one now at to: in A B C D, moving 0 to 2 gives B C
// A D, and moving 1 to 3 appends, giving A C D B.
void TQtMenuItem::Move(int from, int to) {
  QWidget* container = Container(false);
  if (container == nullptr) return;
  QList<QAction*> actions = container->actions();
  if (from < 0 || from >= actions.size() || to < 0 || to >= actions.size() || from == to) return;
  QAction* moved = actions.at(from);
  container->removeAction(moved);
  actions.removeAt(from);
  if (to >= actions.size())
    container->addAction(moved);
  else
    container->insertAction(actions.at(to), moved);
}

int TQtMenuItem::GetTag() const { return FAction ? FAction->data().toInt() : 0; }

void TQtMenuItem::SetTag(int tag) {
  if (FAction) FAction->setData(tag);
}

void TQtMenuItem::SetOnClick(TClick handler) {
  if (FAction == nullptr) return;
  // Every earlier triggered connection of the action is dropped, so each call replaces the
  // handler.
  QObject::disconnect(FAction, &QAction::triggered, nullptr, nullptr);
  QObject::connect(FAction, &QAction::triggered, FAction, [this, handler] {
    if (handler) handler(*this);
  });
}

void TQtMenuItem::SetEnabled(bool enabled) {
  if (FAction) FAction->setEnabled(enabled);
}
