#pragma once

#include <QString>

// The first character of a name as a reader sees it (a letter with its marks, an emoji), for avatars and
// tiles; "?" for an empty name.
QString initialText(const QString &name);
