/*
 * Resolves help topics to HTML files in a help folder and shows them, first through a caller-given
 * opener or the desktop's program for HTML, and otherwise in one shared QTextBrowser window. A
 * folder set through SetHelpFolder replaces the default help/ beside the program. ShowHelp goes
 * through the replaceable HelpViewer function object, whose default calls ShowHelpPage. AttachHelp
 * and NewHelpButton wire a button click and the help shortcut to ShowHelp, so both open the same
 * topic.
 */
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

// Empty means no folder was set, and HelpFolder then uses help/ beside the program.
QString& Folder() {
  static QString folder;
  return folder;
}

// The help window of our own, one for the whole program.
QTextBrowser* HelpWindow(QWidget* parent) {
  // The QPointer turns null once the window is deleted (WA_DeleteOnClose deletes it on closing),
  // so the next call builds a fresh one.
  static QPointer<QTextBrowser> window;
  if (window == nullptr) {
    // Parented to the top-level window of `parent` so it dies with it; the Qt::Window flag keeps
    // it a separate window rather than a child drawn inside the form.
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

QTextBrowser* ShowHelpPage(QWidget* parent, const QString& page, const std::function<bool(const QUrl&)>& openDocument) {
  if (!QFileInfo::exists(page)) {
    QMessageBox::warning(parent, "Help", "Help file not found: " + page);
    return nullptr;
  }
  const QUrl url = QUrl::fromLocalFile(page);
  // True from the opener means the page is shown elsewhere, so no window of our own is made and
  // null is returned.
  if (openDocument ? openDocument(url) : QDesktopServices::openUrl(url)) return nullptr;
  QTextBrowser* window = HelpWindow(parent);
  window->setSource(QUrl::fromLocalFile(page));
  // documentTitle comes from the page's title element, loaded by setSource just above.
  window->setWindowTitle(window->documentTitle().isEmpty() ? "Help" : window->documentTitle());
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

THelpViewer& HelpViewer() {
  // Tests may assign to the returned reference to replace this default, which discards the window
  // ShowHelpPage returns.
  static THelpViewer viewer = [](QWidget* parent, const QString& page) { ShowHelpPage(parent, page); };
  return viewer;
}

void ShowHelp(QWidget* parent, const QString& topic) { HelpViewer()(parent, HelpPage(topic)); }

void AttachHelp(QWidget* dialog, QAbstractButton* button, const QString& topic) {
  dialog->setProperty("helpTopic", topic);
  button->setEnabled(true);
  QObject::connect(button, &QAbstractButton::clicked, dialog, [dialog, topic] { ShowHelp(dialog, topic); });
  // HelpContents is the platform's help key; with WindowShortcut it fires wherever the focus is in
  // the dialog's window.
  auto* f1 = new QShortcut(QKeySequence::HelpContents, dialog);
  f1->setContext(Qt::WindowShortcut);
  QObject::connect(f1, &QShortcut::activated, dialog, [dialog, topic] { ShowHelp(dialog, topic); });
}

QPushButton* NewHelpButton(QWidget* dialog, const QString& topic) {
  auto* button = new QPushButton("Help", dialog);
  button->setObjectName("btnHelp");
  // Without this the button could become the default one when it gets the focus, and Enter would
  // open help.
  button->setAutoDefault(false);
  AttachHelp(dialog, button, topic);
  return button;
}
