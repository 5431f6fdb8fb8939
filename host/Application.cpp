/*
 * Catches standard exceptions thrown while Qt delivers an event, shows their text through
 * ShowException, and returns false, as if the event had not been handled.
 */
#include "Application.h"

#include <QMessageBox>

#include <exception>
#include <new>

std::function<void(const QString& text)> TApplication::ShowException = [](const QString& text) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
};

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::bad_alloc&) {
    ShowException("Out of memory");
  } catch (const std::exception& error) {
    ShowException(QString::fromStdString(error.what()));
  }
  return false;
}
