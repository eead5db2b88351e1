#include "table/level_source.h"

#include "ai/generator.h"
#include "engine/log.h"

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
    if (auto it = lines.find(level); it != lines.end()) proof.line = it->second;
    return proof;
}

}  // namespace xq
