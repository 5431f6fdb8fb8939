#include "Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

namespace {

QString& Folder() {
  static QString folder;
  return folder;
}

// The help window of our own, one for the whole program.
QTextBrowser* HelpWindow(QWidget* parent) {
  static QPointer<QTextBrowser> window;
  if (window == nullptr) {
    window = new QTextBrowser(parent != nullptr ? parent->window() : nullptr);
    window->setObjectName("HelpWindow");
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setOpenExternalLinks(true);
    window->resize(760, 560);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
  }
  return window;
}

}  // namespace

QString HelpFolder() {
  if (!Folder().isEmpty()) return Folder();
  return QCoreApplication::applicationDirPath() + "/help";
}

void SetHelpFolder(const QString& folder) { Folder() = folder; }

QString HelpPage(const QString& topic) { return HelpFolder() + "/" + topic + ".html"; }

void ShowHelpPage(QWidget* parent, const QString& page) {
  if (!QFileInfo::exists(page)) {
    QMessageBox::warning(parent, "Help", "Help file not found: " + page);
    return;
  }
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(page))) return;
  QTextBrowser* window = HelpWindow(parent);
  window->setSource(QUrl::fromLocalFile(page));
  window->setWindowTitle(window->documentTitle().isEmpty() ? "Help" : window->documentTitle());
  window->show();
  window->raise();
  window->activateWindow();
}

THelpViewer& HelpViewer() {
  static THelpViewer viewer = ShowHelpPage;
  return viewer;
}

void ShowHelp(QWidget* parent, const QString& topic) { HelpViewer()(parent, HelpPage(topic)); }

QPushButton* NewHelpButton(QWidget* dialog, const QString& topic) {
  dialog->setProperty("helpTopic", topic);
  auto* button = new QPushButton("Help", dialog);
  button->setObjectName("btnHelp");
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, dialog, [dialog, topic] { ShowHelp(dialog, topic); });
  auto* f1 = new QShortcut(QKeySequence::HelpContents, dialog);
  f1->setContext(Qt::WindowShortcut);
  QObject::connect(f1, &QShortcut::activated, dialog, [dialog, topic] { ShowHelp(dialog, topic); });
  return button;
}
