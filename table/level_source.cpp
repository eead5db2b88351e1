/*
 * Turns a level number into a resource name and parses that resource into a grid and a piece
 * order.
 */
#include "table/level_source.h"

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
    // Parsing fills locals, and the caller's grid and order are assigned only after it succeeds.
    if (auto err = XQ::ParseLevel(*text, level, &squares))
        return "level \"" + name + "\" (" + resources.locate(name).string() + "): " + err->message;
    grid = level.cis;
    order = std::move(squares);
    return std::nullopt;
}

}  // namespace xq
