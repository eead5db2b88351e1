#include "tools/levels/level_file.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "rules/board.h"

namespace xqcli {

namespace {

std::optional<LevelError> fail(std::string why) {
    return LevelError{std::move(why)};
}

const char* lowerName(XQ::ChessName n) {
    static const char* NAMES[] = {"bing", "pao", "che", "ma", "xiang", "shi", "jiang"};
    return NAMES[static_cast<int>(n)];
}

}  // namespace

std::optional<LevelError> ParseLevel(std::string_view text, XQ::Position& out) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail("not JSON");
    if (!doc.is_object() || !doc.contains("state") || !doc["state"].is_array())
        return fail("no \"state\" array");
    XQ::Position p;
    p.cis = XQ::EmptyGrid();
    p.side = XQ::Player::RED;
    int i = 0;
    for (const auto& e : doc["state"]) {
        std::string where = "state[" + std::to_string(i++) + "]: ";
        if (!e.is_object()) return fail(where + "not an object");
        for (const char* key : {"c", "n", "pos"})
            if (!e.contains(key) || !e[key].is_string())
                return fail(where + "\"" + key + "\" missing or not a string");
        std::string n = e["n"].get<std::string>(), pos = e["pos"].get<std::string>();
        std::string upper;
        for (char ch : n) upper += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        int kind = -1;
        for (int k = 0; k < 7; ++k)
            if (upper == XQ::ToString(static_cast<XQ::ChessName>(k))) kind = k;
        if (kind < 0) return fail(where + "unknown piece \"" + n + "\"");
        if (pos.size() < 2 || pos[0] < '0' || pos[0] > '9' || pos[1] < '0' || pos[1] > '9')
            return fail(where + "\"pos\" must start with two digits");
        int x = pos[0] - '0', y = pos[1] - '0';
        if (!XQ::OnBoard(x, y))
            return fail(where + "square " + pos.substr(0, 2) + " is off the board");
        XQ::ChessInfo& c = p.cis[x][y];
        if (!c.IsEmpty()) return fail(where + "square " + pos.substr(0, 2) + " is listed twice");
        c.name = static_cast<XQ::ChessName>(kind);
        c.color = e["c"].get<std::string>() == "r" ? XQ::Player::RED : XQ::Player::BLACK;
    }
    out = p;
    return std::nullopt;
}

std::optional<LevelError> LoadLevel(const std::string& path, XQ::Position& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    if (auto err = ParseLevel(ss.str(), out)) return fail(path + ": " + err->message);
    return std::nullopt;
}

std::string WriteLevel(const XQ::Position& p) {
    nlohmann::ordered_json state = nlohmann::ordered_json::array();
    for (XQ::Player side : {XQ::Player::RED, XQ::Player::BLACK})
        for (int x = 0; x < XQ::maxX; ++x)
            for (int y = 0; y < XQ::maxY; ++y) {
                const XQ::ChessInfo& c = p.cis[x][y];
                if (c.color != side) continue;
                nlohmann::ordered_json zi;
                zi["c"] = side == XQ::Player::RED ? "r" : "b";
                zi["n"] = lowerName(c.name);
                zi["pos"] = std::to_string(x) + std::to_string(y);
                state.push_back(zi);
            }
    nlohmann::ordered_json doc;
    doc["state"] = state;
    return doc.dump() + "\n";
}

}  // namespace xqcli
