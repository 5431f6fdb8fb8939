#pragma once

// The plug-in menu builder's view of the Qt menu bar: each entry wraps a
// QAction (a top-level menu, a submenu or a command), the root wraps the
// menu bar itself. Entries are found through the widgets' own action lists,
// so menus made by the main window and by the builder are one tree.

#include "DllSup.h"

#include <QAction>
#include <QMenuBar>
#include <QWidget>

#include <map>
#include <memory>

class TQtMenuItem : public TMenuItem {
 public:
  // The root entry over a menu bar.
  explicit TQtMenuItem(QMenuBar* menuBar);
  ~TQtMenuItem() override;

  std::string GetCaption() const override;
  int Count() const override;
  TMenuItem* Items(int index) override;
  TMenuItem* Add(const std::string& caption) override;
  void Move(int from, int to) override;
  int GetTag() const override;
  void SetTag(int tag) override;
  void SetOnClick(TClick handler) override;
  void SetEnabled(bool enabled) override;

  QAction* Action() const { return FAction; }

 private:
  TQtMenuItem(QAction* action, QMenuBar* menuBar);
  // The widget that holds this entry's children; made for a command that gets
  // its first child.
  QWidget* Container(bool create);
  TQtMenuItem* Wrap(QAction* action);

  QAction* FAction = nullptr;
  QMenuBar* FMenuBar = nullptr;
  std::map<QAction*, std::unique_ptr<TQtMenuItem>> FChildren;
};
