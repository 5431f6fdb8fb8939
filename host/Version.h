#pragma once

// The program's title and version, as the caption, "About" and the splash
// window show them.

#include <QString>

inline const char* const SProjectTitle = "Project TESK";

// The program's version as major.minor.release.build.
QString VersionText();
