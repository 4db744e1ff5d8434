#include "platform/displays/block_cells.h"

#include <cstdlib>
#include <string>

#include "platform/tty/tty.h"

namespace {
// The colours in force while the printed text is read: a cell without its glyph.
using Look = BlockCell;

std::vector<int> numbers_of(const std::string& parameters) {
    std::vector<int> numbers;
    std::size_t at = 0;
    do {
        std::size_t end = parameters.find_first_of(";:", at);
        if (end == std::string::npos) end = parameters.size();
        numbers.push_back(std::atoi(parameters.substr(at, end - at).c_str()));
        at = end + 1;
    } while (at <= parameters.size());
    return numbers;
}

std::string joined(const std::vector<int>& numbers, std::size_t from, std::size_t count) {
    std::string text;
    for (std::size_t i = from; i < from + count && i < numbers.size(); ++i)
    {
        if (i > from) text += ';';
        text += std::to_string(numbers[i]);
    }
    return text;
}

void apply_sgr(const std::string& parameters, Look* look) {
    const std::vector<int> n = numbers_of(parameters);
    for (std::size_t i = 0; i < n.size(); ++i) {
        const int v = n[i];
        if (v == 0) *look = Look{};
        else if (v == 7) look->inverse = true;
        else if (v == 27) look->inverse = false;
        else if (v == 39) look->foreground.clear();
        else if (v == 49) look->background.clear();
        else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) look->foreground = std::to_string(v);
        else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) look->background = std::to_string(v);
        else if ((v == 38 || v == 48) && i + 1 < n.size()) {
            // 5;index or 2;red;green;blue
            const std::size_t count = n[i + 1] == 5 ? 3 : n[i + 1] == 2 ? 5 : 2;
            (v == 38 ? look->foreground : look->background) = joined(n, i, count);
            i += count - 1;
        }
    }
}

std::string move_to(int row, int column) {
    char text[TTY_MOVE_LENGTH];
    return std::string(text, tty_cursor_move(text, row, column));
}

// A space shows only its background, a full block only its foreground (each the other way round
// in inverse): the colour it does not show may be anything.
bool shows_foreground(const BlockCell& cell) { return cell.glyph != (cell.inverse ? "\u2588" : " "); }
bool shows_background(const BlockCell& cell) { return cell.glyph != (cell.inverse ? " " : "\u2588"); }

// The two cells look the same on the screen.
bool same_look(const BlockCell& a, const BlockCell& b) {
    return a.glyph == b.glyph && a.inverse == b.inverse && (!shows_foreground(a) || a.foreground == b.foreground) &&
           (!shows_background(a) || a.background == b.background);
}

// The colours in force on the terminal while the change is written, unknown at first, and where
// its cursor stands (row -1: not known).
struct InForce {
    bool known = false;
    BlockCell look;
    int row = -1, column = -1;
};

// The SGR sequence that gives CELL the colours it shows, after those in force, which it updates.
void put_look(std::string* out, InForce* now, const BlockCell& cell) {
    std::string p;
    auto add = [&p](const std::string& parameter) {
        if (!p.empty()) p += ';';
        p += parameter;
    };
    if (!now->known || now->look.inverse != cell.inverse) {
        add("0");
        now->known = true;
        now->look = BlockCell{};
        now->look.inverse = cell.inverse;
        if (cell.inverse) add("7");
    }
    if (shows_foreground(cell) && now->look.foreground != cell.foreground) {
        add(cell.foreground.empty() ? "39" : cell.foreground);
        now->look.foreground = cell.foreground;
    }
    if (shows_background(cell) && now->look.background != cell.background) {
        add(cell.background.empty() ? "49" : cell.background);
        now->look.background = cell.background;
    }
    if (!p.empty()) out->append("\x1b[").append(p).push_back('m');
}

// Cells FROM up to TO of ROW at the screen's (SCREEN_ROW, SCREEN_COLUMN).
void put_cells(std::string* out, const std::vector<BlockCell>& row, std::size_t from, std::size_t to, int screen_row,
               int screen_column, InForce* now) {
    // Further along the row it stands in, a move forward is shorter than a move to the place, and
    // writing the few unchanged cells between may be shorter still.
    const int gap = screen_column - now->column;
    if (now->row == screen_row && gap > 0 && static_cast<std::size_t>(gap) <= from) {
        const std::string forward = gap == 1 ? std::string("\x1b[C") : "\x1b[" + std::to_string(gap) + "C";
        std::string between;
        InForce after = *now;
        for (std::size_t i = from - static_cast<std::size_t>(gap); i < from && between.size() < forward.size(); ++i) {
            put_look(&between, &after, row[i]);
            between += row[i].glyph;
        }
        if (between.size() < forward.size()) {
            *out += between;
            *now = after;
        } else {
            *out += forward;
        }
    } else {
        *out += move_to(screen_row, screen_column);
    }
    for (std::size_t i = from; i < to; ++i) {
        put_look(out, now, row[i]);
        *out += row[i].glyph;
    }
    now->row = screen_row;
    now->column = screen_column + static_cast<int>(to - from);
}
}  // namespace

BlockRows block_cells_read(const std::string& printed) {
    BlockRows rows(1);
    Look look;
    std::size_t i = 0;
    while (i < printed.size()) {
        const unsigned char c = static_cast<unsigned char>(printed[i]);
        if (c == '\n') {
            rows.emplace_back();
            ++i;
        } else if (c == 0x1b && i + 1 < printed.size() && printed[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < printed.size() && (printed[end] < 0x40 || printed[end] > 0x7e)) ++end;
            if (end == printed.size()) break;
            const std::string parameters = printed.substr(i + 2, end - i - 2);
            if (printed[end] == 'm') apply_sgr(parameters, &look);
            if (printed[end] == 'b' && !rows.back().empty()) {
                const BlockCell last = rows.back().back();
                for (int k = std::atoi(parameters.c_str()); k > 0; --k) rows.back().push_back(last);
            }
            i = end + 1;
        } else if (c < 0x20 || c == 0x7f) {
            ++i;  // no cell
        } else {
            std::size_t length = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
            rows.back().push_back(look);
            rows.back().back().glyph = printed.substr(i, length);
            i += length;
        }
    }
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

std::string block_cells_change(const BlockRows& before, const BlockRows& after, int top, int left) {
    static const std::vector<BlockCell> none;
    std::string out;
    InForce now;
    for (std::size_t r = 0; r < after.size(); ++r) {
        const std::vector<BlockCell>& old = r < before.size() ? before[r] : none;
        const std::vector<BlockCell>& row = after[r];
        std::size_t x = 0;
        while (x < row.size()) {
            if (x < old.size() && same_look(old[x], row[x])) {
                ++x;
                continue;
            }
            std::size_t end = x + 1;
            while (end < row.size() && !(end < old.size() && same_look(old[end], row[end]))) ++end;
            put_cells(&out, row, x, end, top + static_cast<int>(r), left + static_cast<int>(x), &now);
            x = end;
        }
    }
    if (!out.empty()) out += "\x1b[0m";
    return out;
}
