#pragma once

// Where Tesk keeps its settings file, for the host and the plug-ins alike:
// "tesk.ini" beside the program while its folder may be written (a copied,
// portable Tesk keeps its settings with it), otherwise in the user's
// configuration folder, $XDG_CONFIG_HOME/tesk/ (else ~/.config/tesk/). In
// either folder the name is found without regard to case.

#include "Export.h"

#include <string>

// The settings file for a program in `programFolder` (with or without a
// trailing "/"). Makes the user's folder when it is chosen and missing; when
// neither place can be written, the program's folder is answered and writes
// will fail (the caller reports that).
TESK_PLATFORM_API std::string SettingsFileName(const std::string& programFolder);

// Whether files may be made in `folder`: its permissions (for root too: a
// folder without write bits is not written into) and the file system allow it.
TESK_PLATFORM_API bool FolderWritable(const std::string& folder);

// The user's configuration folder for Tesk ($XDG_CONFIG_HOME/tesk, an
// absolute $XDG_CONFIG_HOME only, else $HOME/.config/tesk); empty without either.
TESK_PLATFORM_API std::string UserSettingsFolder();
