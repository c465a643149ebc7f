/*
 * Derives the window's two fonts from the application font: System returns it unchanged, and
 * SmallSystem scales its size by 11/13, never below 7 points or pixels.
 */
#include "window/WindowFonts.h"

#include <QApplication>

#include <algorithm>

namespace ostrel {

namespace {

constexpr double SystemSize = 13.0;
constexpr double SmallSystemSize = 11.0;
constexpr double SmallestReadableSize = 7.0;

}  // namespace

QFont WindowFonts::System()
{
    return QApplication::font();
}

QFont WindowFonts::SmallSystem()
{
    QFont font = QApplication::font();
    constexpr double ratio = SmallSystemSize / SystemSize;
    // A 13 point font becomes 11 points, while 6 points would give about 5.1 and is raised to 7.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(std::max(font.pointSizeF() * ratio, SmallestReadableSize));
    } else {
        // A font sized in pixels keeps its unit.
        font.setPixelSize(std::max(static_cast<int>(font.pixelSize() * ratio), static_cast<int>(SmallestReadableSize)));
    }
    return font;
}

}  // namespace ostrel
