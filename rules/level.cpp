/*
 * Converts between JSON text and board positions for levels, and reads the table of move lines per
 * level. Both parsers fill a local result and hand it over only after the last check, so a failed
 * call leaves the caller's objects as they were. nullopt means success. The position writer
 * gathers its pieces and passes them to the vector writer, so both share one text format.
 */
#include "rules/level.h"

#include <nlohmann/json.hpp>

#include "rules/board.h"
#include "rules/steps.h"

namespace XQ {

namespace {

std::optional<LevelError> fail(std::string why) {
    return LevelError{std::move(why)};
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<LevelError> ParseLevel(std::string_view text, Position& out,
                                     std::vector<BoardCoord>* order) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail("not valid JSON");
    if (!doc.is_object() || !doc.contains("state") || !doc["state"].is_array())
        return fail("no \"state\" array");
    Position p;
    std::vector<BoardCoord> squares;
    p.cis = EmptyGrid();
    p.side = Player::RED;
    const auto& state = doc["state"];
    for (size_t i = 0; i < state.size(); ++i) {
        const auto& e = state[i];
        const std::string at = "state[" + std::to_string(i) + "]";
        if (!e.is_object()) return fail(at + " is not an object");
        // These checks must precede the reads below: e is const, so [] needs a key that exists,
        // and get<std::string> throws on any other JSON type.
        for (const char* key : {"c", "n", "pos"})
            if (!e.contains(key) || !e[key].is_string())
                return fail(at + " \"" + key + "\" missing or not text");
        const std::string n = e["n"].get<std::string>(), pos = e["pos"].get<std::string>();
        std::optional<ChessName> kind = ChessNameOf(n);
        if (!kind) return fail(at + " \"n\": unknown piece \"" + n + "\"");
        if (pos.size() < 2 || !isDigit(pos[0]) || !isDigit(pos[1]))
            return fail(at + " \"pos\": \"" + pos + "\" does not start with two digits");
        // "35" gives x = 3, y = 5; OnBoard must then pass before the grid is indexed with them.
        const int x = pos[0] - '0', y = pos[1] - '0';
        if (!OnBoard(x, y))
            return fail(at + " \"pos\": square " + pos.substr(0, 2) + " is off the board");
        ChessInfo& c = p.cis[x][y];
        if (!c.IsEmpty())
            return fail(at + " \"pos\": square " + pos.substr(0, 2) + " is listed twice");
        c.name = *kind;
        c.color = e["c"].get<std::string>() == "r" ? Player::RED : Player::BLACK;
        squares.push_back({x, y});
    }
    out = p;
    if (order) *order = std::move(squares);
    return std::nullopt;
}

// Any colour other than RED is written as "b", so pass no empty squares.
std::string WriteLevel(const std::vector<ChessInfo>& pieces) {
    // array() makes an empty piece list come out as [] instead of null, which ParseLevel would
    // refuse.
    nlohmann::ordered_json state = nlohmann::ordered_json::array();
    for (const ChessInfo& c : pieces) {
        nlohmann::ordered_json zi;
        zi["c"] = c.color == Player::RED ? "r" : "b";
        zi["n"] = LowerName(c.name);
        zi["pos"] = std::to_string(c.coordinate.x) + std::to_string(c.coordinate.y);
        state.push_back(zi);
    }
    nlohmann::ordered_json doc;
    doc["state"] = state;
    return doc.dump() + "\n";
}

std::string WriteLevel(const Position& p) {
    std::vector<ChessInfo> pieces;
    for (Player side : {Player::RED, Player::BLACK})
        for (int x = 0; x < maxX; ++x)
            for (int y = 0; y < maxY; ++y)
                if (p.cis[x][y].color == side) {
                    ChessInfo c = p.cis[x][y];
                    // The loop indices, not the stored coordinate, decide the "pos" that gets
                    // written.
                    c.coordinate = {x, y};
                    pieces.push_back(c);
                }
    return WriteLevel(pieces);
}

std::optional<LevelError> ParseLevelLines(std::string_view text, LevelLines& out) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    LevelLines lines;
    for (const auto& [key, value] : doc.items()) {
        int level = 0;
        // Builds the number digit by digit: "12" goes 1, then 12. A non-digit, or a fifth digit
        // after 1234, gives -1; in "a9" the 9 then makes -10 + 9 = -1, still refused.
        for (char c : key) level = isDigit(c) && level < 1000 ? level * 10 + (c - '0') : -1;
        // An empty key skips the loop and would pass as level 0 without its own test.
        if (key.empty() || level < 0) return fail("\"" + key + "\" is not a level number");
        if (!value.is_string()) return fail("level " + key + ": the line is not text");
        std::vector<BoardCoordMove>& line = lines[level];
        for (const std::string& step : SplitSteps(value.get<std::string>())) {
            Player colour = Player::NONE;
            BoardCoordMove m;
            if (auto err = ParseStep(step, colour, m))
                return fail("level " + key + ": " + err->message);
            line.push_back(m);
        }
        if (line.empty()) return fail("level " + key + ": an empty line");
    }
    out = std::move(lines);
    return std::nullopt;
}

}  // namespace XQ
