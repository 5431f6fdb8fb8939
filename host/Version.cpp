/*
 * Supplies the version text from a macro defined in the build's version header.
 */
#include "Version.h"

#include "VersionNumber.h"

QString VersionText() { return QStringLiteral(TESK_VERSION_TEXT); }
