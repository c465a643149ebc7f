#pragma once
// The fonts the transfer window's controls are designed with, mapped onto
// the host: "System" is the application font, "SmallSystem" a smaller size
// of it (in the proportion of the classic 13 and 11 point system fonts).
// One family, the desktop's own, in two sizes.

#include <QFont>
#include <QString>

namespace ostrel {

class WindowFonts {
public:
    static QFont System();
    static QFont SmallSystem();
};

}  // namespace ostrel
