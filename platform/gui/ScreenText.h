#pragma once
// Makes text that Ostrel did not write itself (file names from the file
// system, texts from a TFTP server) safe to show on one line. It works on
// code points, so characters above U+FFFF, which arrive as surrogate pairs,
// are judged as the characters they are.
//
// Line breaks, tabs and the Unicode line and paragraph separators become
// spaces. Other control characters and the invisible format characters
// (bidirectional overrides and isolates, zero-width characters, tag
// characters) become U+FFFD: they could reorder or hide what is shown, and
// a visible mark says that something was there.

#include <QString>
#include <QStringView>

namespace ostrel {

class ScreenText {
public:
    static QString OneLine(QStringView text);
};

}  // namespace ostrel
