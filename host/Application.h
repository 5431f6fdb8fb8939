#pragma once

// The workbench's application object. An exception that escapes a command
// (a menu entry, a button, a dropped file, a queued call) is shown in a
// message box and the program goes on with every window as it was, as the
// class library of the original did for every event; without this, Qt ends
// the program and the user's unsaved pictures with it.

#include <QApplication>

#include <functional>

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // How an escaped exception's text reaches the user; a message box over the
  // active window unless replaced (tests collect the texts).
  static std::function<void(const QString& text)> ShowException;
};
