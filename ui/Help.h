#pragma once

// The help pages: one HTML page per topic in the folder help/ beside the
// program, shown by the desktop's program for HTML or, when it has none, in a
// help window of our own. Every dialog reaches its page from its Help button
// and F1.

#include "ui/Export.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QPushButton;
class QTextBrowser;
class QUrl;
class QWidget;

// The folder of the pages: help/ beside the program unless set.
TESK_UI_API QString HelpFolder();
TESK_UI_API void SetHelpFolder(const QString& folder);
// The page of `topic` ("index", "raw-options", …) in the help folder.
TESK_UI_API QString HelpPage(const QString& topic);

// How a page (a full path) is shown; tests replace it.
using THelpViewer = std::function<void(QWidget* parent, const QString& page)>;
TESK_UI_API THelpViewer& HelpViewer();
// The viewer of the program: a missing page is said in a box; otherwise
// `openDocument` (the desktop's program for HTML unless given), else a window
// of our own, closed by Escape, which is returned (null when not used).
TESK_UI_API QTextBrowser* ShowHelpPage(QWidget* parent, const QString& page,
                                       const std::function<bool(const QUrl&)>& openDocument = {});
// Shows the page of `topic` through HelpViewer.
TESK_UI_API void ShowHelp(QWidget* parent, const QString& topic);

// Gives `dialog` F1 for the page of `topic` and returns a "Help" button named
// "btnHelp" that shows it too; the caller places the button. The dialog's
// property "helpTopic" names the topic.
TESK_UI_API QPushButton* NewHelpButton(QWidget* dialog, const QString& topic);
// As NewHelpButton, for a dialog's own Help button (which it enables).
TESK_UI_API void AttachHelp(QWidget* dialog, QAbstractButton* button, const QString& topic);
