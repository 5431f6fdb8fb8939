#pragma once

// The help pages: one HTML page per topic in the folder help/ beside the
// program, shown by the desktop's program for HTML or, when it has none, in a
// help window of our own. Every dialog reaches its page from its Help button
// and F1.

#include "ui/Export.h"

#include <QString>

#include <functional>

class QBoxLayout;
class QPushButton;
class QWidget;

// The folder of the pages: help/ beside the program unless set.
TESK_UI_API QString HelpFolder();
TESK_UI_API void SetHelpFolder(const QString& folder);
// The page of `topic` ("index", "raw-options", …) in the help folder.
TESK_UI_API QString HelpPage(const QString& topic);

// How a page (a full path) is shown; tests replace it.
using THelpViewer = std::function<void(QWidget* parent, const QString& page)>;
TESK_UI_API THelpViewer& HelpViewer();
// The viewer of the program: a missing page is said in a box; otherwise the
// desktop's program for HTML, else a window of our own, closed by Escape.
TESK_UI_API void ShowHelpPage(QWidget* parent, const QString& page);
// Shows the page of `topic` through HelpViewer.
TESK_UI_API void ShowHelp(QWidget* parent, const QString& topic);

// Gives `dialog` F1 for the page of `topic` and returns a "Help" button named
// "btnHelp" that shows it too; the caller places the button. The dialog's
// property "helpTopic" names the topic.
TESK_UI_API QPushButton* NewHelpButton(QWidget* dialog, const QString& topic);
