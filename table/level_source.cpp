/*
 * Turns level text, shipped lines and the daily puzzle into a grid, an order of squares and a
 * proof. ReadLevel and ReadDaily parse into locals and write to the caller's objects after the
 * last test, so a failed read leaves the old level whole; they answer nullopt on success and a
 * message on failure. ReadProof reports no failure to its caller and falls back to a bound without
 * a line.
 */
#include "table/level_source.h"

#include "ai/generator.h"
#include "engine/log.h"
#include "rules/steps.h"

namespace xq {

std::string LevelResourceName(int level, bool editor) {
    return editor ? "canju0" : "canju" + std::to_string(level);
}

std::optional<std::string> ReadLevel(const Resources& resources, const std::string& name,
                                     XQ::ChessGrid& grid, std::vector<XQ::BoardCoord>& order) {
    auto text = resources.text(name);
    if (!text) return "level \"" + name + "\": no such resource";
    XQ::Position level;
    std::vector<XQ::BoardCoord> squares;
    if (auto err = XQ::ParseLevel(*text, level, &squares))
        return "level \"" + name + "\" (" + resources.locate(name).string() + "): " + err->message;
    grid = level.cis;
    order = std::move(squares);
    return std::nullopt;
}

TableProof ReadProof(const Resources& resources, int level, bool editor) {
    TableProof proof;
    // Set before the early returns, so each of them still hands back a bound.
    proof.bound = levels::BoundsOfGroup(editor ? levels::GROUPS : levels::GroupOfLevel(level)).hi;
    if (editor) return proof;
    auto text = resources.text("lines");
    XQ::LevelLines lines;
    if (!text) return proof;
    if (auto err = XQ::ParseLevelLines(*text, lines)) {
        // The solver still answers; only the instant hint is lost.
        logError("the levels' lines cannot be read: " + err->message);
        return proof;
    }
    // A level without an entry keeps an empty line and its group's bound.
    if (auto it = lines.find(level); it != lines.end()) proof.line = it->second;
    return proof;
}

std::optional<std::string> ReadDaily(const std::string& fen, const std::string& line,
                                     XQ::ChessGrid& grid, std::vector<XQ::BoardCoord>& order,
                                     TableProof& proof) {
    XQ::Position p;
    if (auto err = XQ::ParseFen(fen, 2, p)) return "the daily puzzle: " + err->message;
    TableProof daily;
    for (const std::string& step : XQ::SplitSteps(line)) {
        XQ::Player colour = XQ::Player::NONE;
        XQ::BoardCoordMove m;
        if (auto err = XQ::ParseStep(step, colour, m)) return "the daily line: " + err->message;
        daily.line.push_back(m);
    }
    // An empty line would also give a bound of (0 + 1) / 2 = 0.
    if (daily.line.empty()) return "the daily puzzle has no line";
    // The line counts half-moves of both sides, the bound those of the side that starts: 5
    // half-moves give (5 + 1) / 2 = 3.
    daily.bound = static_cast<int>(daily.line.size() + 1) / 2;
    grid = p.cis;
    order.clear();
    for (int x = 0; x < XQ::maxX; ++x)
        for (int y = 0; y < XQ::maxY; ++y)
            if (!grid[x][y].IsEmpty()) order.push_back({x, y});
    proof = std::move(daily);
    return std::nullopt;
}

}  // namespace xq
