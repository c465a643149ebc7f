#pragma once
// The lines on a terminal that rewrite themselves: one per running transfer,
// redrawn on each poll. Anything printed meanwhile (outcome lines, the
// record) goes above them: the board is wiped, the text written, the board
// drawn again. Lines are cut to the terminal's width, so that none wraps
// and the cursor arithmetic holds.

#include <iosfwd>
#include <string>
#include <vector>

namespace ostrel {

class ProgressBoard {
public:
    // More running transfers than this are counted on one last line.
    static constexpr std::size_t MostLines = 20;

    ProgressBoard(std::ostream& terminal, int width);

    void Show(std::vector<std::string> lines);
    // Writes `text` (whole lines) to `stream`, above the board.
    void Above(std::ostream& stream, const std::string& text);
    // Wipes the board for good.
    void Clear();

private:
    void Erase();
    void Draw();
    std::string Fitted(const std::string& line) const;

    std::ostream& terminal_;
    int width_;
    std::vector<std::string> lines_;
    std::size_t drawn_ = 0;
};

}  // namespace ostrel
