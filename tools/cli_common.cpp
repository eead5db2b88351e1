/*
 * Helpers that the commands share for reading arguments and positions. The take functions remove
 * what they recognise from args, so a command takes its options first and then counts what is left
 * as positional arguments. Messages go to stderr, which keeps stdout for results.
 */
#include <charconv>
#include <iostream>

#include "rules/setup.h"
#include "tools/commands.h"

namespace xqcli {

int usageError(const char* usage, const std::string& why) {
    if (!why.empty()) std::cerr << "xiangqi-cli: " << why << "\n";
    std::cerr << "usage: xiangqi-cli " << usage << "\n";
    return 2;
}

// Only the first occurrence is taken; a repeated option stays in args. bad is set but never
// cleared, so one flag can serve several calls and tells a missing value from an absent option.
std::optional<std::string> takeOption(Args& args, const std::string& name, bool& bad) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name) continue;
        if (i + 1 >= args.size()) {
            bad = true;
            return std::nullopt;
        }
        // The value is copied before erase removes its element.
        std::string v = args[i + 1];
        args.erase(args.begin() + i, args.begin() + i + 2);
        return v;
    }
    return std::nullopt;
}

bool takeFlag(Args& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == name) {
            args.erase(args.begin() + i);
            return true;
        }
    return false;
}

std::optional<int> parseInt(const std::string& s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character that does not fit, so "3x" is refused by the end
    // check; empty and overflowing text is refused by ec.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

// An absent option gives 2; an empty result comes only with bad set.
std::optional<int> takeBoardType(Args& args, bool& bad) {
    auto v = takeOption(args, "--board-type", bad);
    if (!v) return bad ? std::nullopt : std::optional<int>(2);
    auto n = parseInt(*v);
    if (!n || (*n != 1 && *n != 2)) {
        bad = true;
        return std::nullopt;
    }
    return n;
}

std::optional<XQ::Position> readFen(const std::string& fen, int boardType) {
    XQ::Position p;
    if (auto err = XQ::ParseFen(fen, boardType, p)) {
        std::cerr << "xiangqi-cli: bad FEN: " << err->message << "\n";
        return std::nullopt;
    }
    // Warnings are printed but do not reject the position; only a parse error does.
    for (const std::string& w : XQ::PlacementWarnings(p.cis, p.side, boardType))
        std::cerr << "xiangqi-cli: warning: " << w << "\n";
    return p;
}

}  // namespace xqcli
