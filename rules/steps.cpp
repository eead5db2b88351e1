/*
 * Turns the text of a game record into moves, and a move back into text. SplitSteps cuts the
 * record into steps, ParseStep reads one of them and stops at the first bad field, and WriteStep
 * gives the form that ParseStep reads. Whether a move is legal is not looked at.
 */
#include "rules/steps.h"

#include "rules/board.h"

namespace XQ {

namespace {

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The index runs one past the end so that the last part is emitted too: "a,,b" gives "a", ""
    // and "b", and an empty text gives one empty part.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == sep) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

std::string_view trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<std::string> SplitSteps(std::string_view text) {
    std::vector<std::string> steps;
    text = trim(text);
    if (text.empty()) return steps;
    // Empty steps inside the record are kept, so "a||b" gives three and ParseStep refuses the
    // middle one.
    for (std::string_view s : split(text, '|')) steps.emplace_back(trim(s));
    // A record may end with the separator.
    if (!steps.empty() && steps.back().empty()) steps.pop_back();
    return steps;
}

std::optional<StepError> ParseStep(std::string_view step, Player& colour, BoardCoordMove& out) {
    std::vector<std::string_view> f = split(step, ',');
    if (f.size() != 5)
        return StepError{"\"" + std::string(step) + "\" has " + std::to_string(f.size()) +
                         " fields, not 5"};
    std::string_view c = trim(f[0]);
    if (c != "r" && c != "b")
        return StepError{"colour \"" + std::string(c) + "\" is neither r nor b"};
    static const char* const names[] = {"from-x", "from-y", "to-x", "to-y"};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        std::string_view d = trim(f[i + 1]);
        // Exactly one character is allowed, which refuses "", "-1" and "10" and keeps v[i] within
        // 0..9.
        if (d.size() != 1 || d[0] < '0' || d[0] > '9')
            return StepError{std::string(names[i]) + " \"" + std::string(d) + "\" is not a digit"};
        v[i] = d[0] - '0';
    }
    BoardCoordMove m{{v[0], v[1]}, {v[2], v[3]}};
    // A single digit can still miss the board: x = 9 passes the test above, but files end at 8.
    if (!OnBoard(m.state_old))
        return StepError{"from square " + std::to_string(v[0]) + "," + std::to_string(v[1]) +
                         " is off the board"};
    if (!OnBoard(m.state_new))
        return StepError{"to square " + std::to_string(v[2]) + "," + std::to_string(v[3]) +
                         " is off the board"};
    if (m.state_old == m.state_new) return StepError{"from and to are the same square"};
    // The outputs are written only after the last test, so a failed step leaves the caller's
    // values as they were.
    colour = c == "r" ? Player::RED : Player::BLACK;
    out = m;
    return std::nullopt;
}

std::string WriteStep(Player colour, const BoardCoordMove& m) {
    auto d = [](int v) { return std::to_string(v); };
    // Any colour other than RED is written as "b", and the coordinates are not checked.
    return std::string(colour == Player::RED ? "r" : "b") + "," + d(m.state_old.x) + "," +
           d(m.state_old.y) + "," + d(m.state_new.x) + "," + d(m.state_new.y);
}

}  // namespace XQ
