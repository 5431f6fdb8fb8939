#pragma once

// Where Tesk keeps its settings file, for the host and the plug-ins alike.
// An installed program (its folder is <prefix>/lib/tesk with <prefix>/bin/tesk
// beside, wherever the prefix is) keeps it in the user's configuration folder,
// $XDG_CONFIG_HOME/tesk/ (else ~/.config/tesk/), as root too, so that one user
// has one settings file and removing the package leaves nothing behind. A
// portable program (any other folder: the build tree, a copied folder) keeps
// "tesk.ini" beside itself while its folder may be written, else in the
// user's folder. In either folder the name is found without regard to case.

#include "Export.h"

#include <string>

// The settings file for a program in `programFolder` (with or without a
// trailing "/"). Makes the user's folder when it is chosen and missing; when
// that folder cannot be had, the program's folder is answered and writes may
// fail (the caller reports that).
TESK_PLATFORM_API std::string SettingsFileName(const std::string& programFolder);

// Whether `programFolder` is an installed program folder: <prefix>/lib/tesk
// with the link or program <prefix>/bin/tesk beside it.
TESK_PLATFORM_API bool InstalledProgramFolder(const std::string& programFolder);

// Whether files may be made in `folder`: its permissions (for root too: a
// folder without write bits is not written into) and the file system allow it.
TESK_PLATFORM_API bool FolderWritable(const std::string& folder);

// The user's configuration folder for Tesk ($XDG_CONFIG_HOME/tesk, an
// absolute $XDG_CONFIG_HOME only, else $HOME/.config/tesk); empty without either.
TESK_PLATFORM_API std::string UserSettingsFolder();
