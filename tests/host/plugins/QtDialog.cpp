// A test plug-in whose Proceed shows a modal Qt dialog under the host's
// application object, the way the real plug-ins do, and delivers an 8-bit
// result. Loaded and unloaded many times by the tests, it must leave nothing of
// its own behind: no widgets, no pending deletions, no registrations.

#include "plugins/PluginContract.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>

namespace {

HWND MainWindow = 0;

// Fills a result image through the platform layer alone.
void DeliverResult() {
  const intptr_t answer = TeskSendMessage(MainWindow, TeskRegisterWindowMessage(CommunicationMessageName),
                                          CommunicationWParam(cmNewImage, 3), CommunicationSize(16, 8));
  TDIBSection section;
  if (answer == 0 || !TeskGetSection(AnswerHandle(answer), &section)) return;
  std::memset(section.dsBm.bmBits, 0x5A, static_cast<size_t>(section.dsBm.bmWidthBytes) * 8);
}

}  // namespace

TESK_PLUGIN_EXPORT const char* Location() { return "\"Test=60\",\"Qt Dialog...=1\""; }
TESK_PLUGIN_EXPORT uint32_t Spectral() { return 0; }
TESK_PLUGIN_EXPORT uint32_t Support() { return 0xEB; }

TESK_PLUGIN_EXPORT int32_t Init(HWND, HWND mainWindow, const char*, uint32_t) {
  MainWindow = mainWindow;
  return 0;
}

TESK_PLUGIN_EXPORT uint32_t Proceed(HBITMAP, HBITMAP) {
  try {
    int result = QDialog::Rejected;
    {
      QDialog dialog;
      dialog.setWindowTitle("Qt test plug-in");
      auto* layout = new QVBoxLayout(&dialog);
      layout->addWidget(new QLabel("Parameters", &dialog));
      auto* edit = new QLineEdit("0.5", &dialog);
      layout->addWidget(edit);
      auto* ok = new QPushButton("OK", &dialog);
      layout->addWidget(ok);
      QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog, edit] {
        if (!edit->text().isEmpty()) dialog.accept();
      });
      // Confirms the dialog from inside its own modal loop, as a user would.
      QTimer::singleShot(0, ok, &QPushButton::click);
      result = dialog.exec();
    }
    // Deletions queued by the dialog would otherwise run after unloading.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (result != QDialog::Accepted) return 0;
    DeliverResult();
    return 1;
  } catch (...) {
    return 0;
  }
}

TESK_PLUGIN_EXPORT const char* Name() { return "Qt Result"; }
TESK_PLUGIN_EXPORT const char* Comment() { return "made in a Qt dialog"; }
