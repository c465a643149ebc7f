/*
 * Keeps a block of lines at the bottom of the terminal and rewrites it in place. Erase moves up by
 * drawn_ lines and clears below, and Draw writes lines_ and sets drawn_ to their count. Show and
 * Above go through that pair, so drawn_ must always equal the rows on screen.
 */
#include "cli/ProgressBoard.h"

#include <QString>

#include <ostream>

namespace ostrel {

namespace {

// ANSI/VT100: cursor up N lines, then erase to the end of the screen.
constexpr const char* ControlIntroducer = "\x1b[";
constexpr const char* CursorUp = "A";
constexpr const char* EraseBelow = "\x1b[J";

}  // namespace

ProgressBoard::ProgressBoard(std::ostream& terminal, int width)
    : terminal_(terminal)
    , width_(width)
{
}

void ProgressBoard::Show(std::vector<std::string> lines)
{
    if (lines.size() > MostLines) {
        // With 25 lines, 19 are kept and the 20th says "6 more running", so the board stays at
        // MostLines rows.
        const std::size_t more = lines.size() - (MostLines - 1);
        lines.resize(MostLines - 1);
        lines.push_back("\u2026 and " + std::to_string(more) + " more running");
    }
    // An unchanged poll writes nothing to the terminal.
    if (lines == lines_ && drawn_ == lines_.size())
        return;
    Erase();
    lines_ = std::move(lines);
    Draw();
}

void ProgressBoard::Above(std::ostream& stream, const std::string& text)
{
    Erase();
    stream << text << std::flush;
    Draw();
}

void ProgressBoard::Clear()
{
    Erase();
    lines_.clear();
}

void ProgressBoard::Erase()
{
    if (drawn_ > 0)
        terminal_ << ControlIntroducer << drawn_ << CursorUp << EraseBelow;
    drawn_ = 0;
    terminal_ << std::flush;
}

void ProgressBoard::Draw()
{
    for (const std::string& line : lines_)
        terminal_ << Fitted(line) << '\n';
    drawn_ = lines_.size();
    terminal_ << std::flush;
}

std::string ProgressBoard::Fitted(const std::string& line) const
{
    // The last column stays free: a line that fills it wraps on some
    // terminals.
    const QString text = QString::fromStdString(line);
    // Width counts QString's UTF-16 units; at width 80 a line of 80 or more is cut to 79. A width
    // of 1 or less leaves lines whole.
    return width_ > 1 && text.size() >= width_ ? text.left(width_ - 1).toStdString() : line;
}

}  // namespace ostrel
