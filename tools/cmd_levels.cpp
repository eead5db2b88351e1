// level verify / solve / generate: the endgame levels proven and made from the command line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "ai/daily.h"
#include "ai/generator.h"
#include "ai/placement.h"
#include "ai/solver.h"
#include "rules/setup.h"
#include "rules/steps.h"
#include "tools/commands.h"
#include "tools/levels/level_file.h"

namespace xqcli {

namespace {

const char* USAGE =
    "level verify FILE [--max-moves N] | level solve FILE [--max-moves N] | "
    "level generate --group G --count C --seed S --out DIR | level from-fen FEN | "
    "level to-fen FILE | level daily YYYY-MM-DD | level lines DIR";

// Six is also the upper end of the widest range in BoundsOfGroup, {4, 6}, so the default limit
// reaches the wins of every group.
constexpr int DEFAULT_MAX_MOVES = 6;

// Reads the level or says why not: a board no set of pieces can hold is refused, one that breaks
// a rule of the shipped levels is played with a warning.
std::optional<XQ::Position> readLevel(const std::string& path) {
    XQ::Position p;
    if (auto err = xqcli::LoadLevel(path, p)) {
        std::cerr << "xiangqi-cli: " << err->message << "\n";
        return std::nullopt;
    }
    // A load error or an impossible piece set gives nullopt, which the callers turn into exit code
    // 2. The placement fault below only prints, so a position outside the level rules can still be
    // solved or converted. All messages go to stderr and leave stdout to the results.
    if (auto fault = XQ::PieceSetFault(p.cis)) {
        std::cerr << "xiangqi-cli: " << path << ": " << *fault << "\n";
        return std::nullopt;
    }
    if (auto fault = levels::PlacementFault(p))
        std::cerr << "xiangqi-cli: warning: " << path << ": " << *fault << "\n";
    return p;
}

// The caller passes bad as false and must test it before using the result: an absent option gives
// 6, while a value that is missing, not a number or outside 1..12 sets bad and gives nullopt.
std::optional<int> takeMaxMoves(Args& args, bool& bad) {
    auto v = takeOption(args, "--max-moves", bad);
    if (!v) return bad ? std::nullopt : std::optional<int>(DEFAULT_MAX_MOVES);
    auto n = parseInt(*v);
    if (!n || *n < 1 || *n > 12) {
        bad = true;
        return std::nullopt;
    }
    return n;
}

// Serves both verify and solve: with line false it prints the win length and the first moves of
// the verdict, with line true one line of play. Finding no win within the limit is an answer, not
// an error, and exits with 1.
int verify(Args args, bool line) {
    bool bad = false;
    auto maxMoves = takeMaxMoves(args, bad);
    if (bad || args.size() != 1) return usageError(USAGE, bad ? "--max-moves must be 1..12" : "");
    auto p = readLevel(args[0]);
    if (!p) return 2;
    levels::Solver solver;
    if (!line) {
        levels::Verdict v = solver.solve(*p, *maxMoves);
        if (!v.winIn) {
            std::cout << "no forced win within " << *maxMoves << "\n";
            return 1;
        }
        std::cout << "win in " << v.winIn << "\n";
        for (const auto& m : v.firstMoves) std::cout << m.ToString() << "\n";
        return 0;
    }
    auto moves = solver.mainLine(*p, *maxMoves);
    if (moves.empty()) {
        std::cout << "no forced win within " << *maxMoves << "\n";
        return 1;
    }
    for (size_t i = 0; i < moves.size(); ++i)
        std::cout << (i % 2 == 0 ? "red   " : "black ") << moves[i].ToString() << "\n";
    // The line holds single moves of both sides, red first, while the result counts red's moves:
    // five steps give (5 + 1) / 2 = 3.
    std::cout << "red wins in " << (moves.size() + 1) / 2 << "\n";
    return 0;
}

int generate(Args args) {
    bool bad = false;
    auto group = takeOption(args, "--group", bad);
    auto count = takeOption(args, "--count", bad);
    auto seed = takeOption(args, "--seed", bad);
    auto out = takeOption(args, "--out", bad);
    if (bad || !group || !count || !seed || !out || !args.empty()) return usageError(USAGE, "");
    auto g = parseInt(*group), c = parseInt(*count), s = parseInt(*seed);
    if (!g || *g < 1 || *g > levels::GROUPS) return usageError(USAGE, "--group must be 1..4");
    if (!c || *c < 1 || *c > levels::LEVELS_PER_GROUP)
        return usageError(USAGE, "--count must be 1..25");
    if (!s || *s < 0) return usageError(USAGE, "--seed must be a number >= 0");

    levels::GenerateOptions o;
    o.group = *g;
    o.count = *c;
    o.seed = static_cast<uint32_t>(*s);
    // Level numbers run on through the groups: with 25 in each, group 3 starts at 2 * 25 + 1 = 51.
    const int first = (*g - 1) * levels::LEVELS_PER_GROUP + 1;
    std::error_code ec;
    // The ec overload does not throw; if the folder is still missing, opening the first file below
    // fails and ends the run with 2.
    std::filesystem::create_directories(*out, ec);
    // Levels of the other groups already in DIR must not be repeated.
    for (int n = 1; n <= levels::GROUPS * levels::LEVELS_PER_GROUP; ++n) {
        // The group's own numbers are skipped because this run writes its levels there.
        if (n >= first && n < first + levels::LEVELS_PER_GROUP) continue;
        XQ::Position p;
        auto path = std::filesystem::path(*out) / ("canju" + std::to_string(n) + ".json");
        // LoadLevel returns an error or nullopt, so the negation means the level was read; a file
        // that is absent or fails to load adds no key.
        if (std::filesystem::exists(path) && !xqcli::LoadLevel(path.string(), p))
            o.taken.insert(levels::CanonicalKey(p));
    }
    // Called as each level is accepted, before the final sort, so these progress lines may come in
    // another order than the files.
    o.onFound = [](const levels::GeneratedLevel& l) {
        std::cerr << "found: win in " << l.verdict.winIn << ", " << levels::PieceCount(l.position)
                  << " pieces\n";
    };
    auto found = levels::Generate(o);
    // The levels arrive sorted by win length, so shorter wins get lower numbers. Binary mode keeps
    // the line ends as WriteLevel made them.
    for (size_t i = 0; i < found.size(); ++i) {
        auto path = std::filesystem::path(*out) / ("canju" + std::to_string(first + i) + ".json");
        std::ofstream f(path, std::ios::binary);
        f << XQ::WriteLevel(found[i].position);
        if (!f) {
            std::cerr << "xiangqi-cli: cannot write " << path.string() << "\n";
            return 2;
        }
        std::cout << path.filename().string() << ": win in " << found[i].verdict.winIn << ", "
                  << found[i].verdict.firstMoves.size() << " first move(s), "
                  << levels::PieceCount(found[i].position) << " pieces\n";
    }
    if (static_cast<int>(found.size()) < *c) {
        std::cerr << "xiangqi-cli: only " << found.size() << " of " << *c << " levels found\n";
        return 1;
    }
    return 0;
}

// A FEN as the text of a level file (red to move, the game's board type).
int fromFen(const Args& args) {
    if (args.size() != 1) return usageError(USAGE, "");
    auto p = readFen(args[0], levels::BOARD_TYPE);
    if (!p) return 2;
    if (p->side != XQ::Player::RED)
        std::cerr << "xiangqi-cli: warning: a level has red to move; the side to move is dropped\n";
    std::cout << XQ::WriteLevel(*p);
    return 0;
}

// A level file as FEN, red to move.
int toFen(const Args& args) {
    if (args.size() != 1) return usageError(USAGE, "");
    auto p = readLevel(args[0]);
    if (!p) return 2;
    std::cout << XQ::ToFen(*p, levels::BOARD_TYPE) << "\n";
    return 0;
}

// Colours alternate from red, so line must begin with red's move; an empty line gives an empty
// text.
std::string stepsText(const std::vector<XQ::BoardCoordMove>& line) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i) text += "|";
        text += XQ::WriteStep(i % 2 == 0 ? XQ::Player::RED : XQ::Player::BLACK, line[i]);
    }
    return text;
}

// The puzzle of a date: its FEN, its length and its proven line.
int daily(const Args& args) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The %c catches anything after the day: a plain date fills three fields, a trailing character
    // makes it four and is refused. Whether the date exists is settled by DayNumber below.
    if (args.size() != 1 || std::sscanf(args[0].c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3)
        return usageError(USAGE, "level daily takes one date, YYYY-MM-DD");
    auto day = levels::DayNumber(y, m, d);
    if (!day) return usageError(USAGE, "no such date: " + args[0]);
    levels::DailyPuzzle p = levels::MakeDailyPuzzle(*day);
    std::cout << XQ::ToFen(p.position, levels::BOARD_TYPE) << "\n"
              << "win in " << p.verdict.winIn << "\n"
              << stepsText(p.line) << "\n";
    return 0;
}

// The proven line of every level file canju1..canju100 in DIR, as the table's "lines" resource:
// one JSON object from the level number to its steps.
int lines(const Args& args) {
    if (args.size() != 1) return usageError(USAGE, "level lines takes the levels folder");
    std::cout << "{";
    for (int n = 1; n <= levels::GROUPS * levels::LEVELS_PER_GROUP; ++n) {
        auto p = readLevel(args[0] + "/canju" + std::to_string(n) + ".json");
        if (!p) return 2;
        levels::Solver solver;
        // The limit is the top of the level's own group: level 30 is in group 2, so its win must
        // come within 3 moves.
        auto line = solver.mainLine(*p, levels::BoundsOfGroup(levels::GroupOfLevel(n)).hi);
        if (line.empty()) {
            std::cerr << "xiangqi-cli: canju" << n << ": no forced win within its group\n";
            return 1;
        }
        // The comma goes before each entry but the first, since JSON allows none after the last.
        std::cout << (n > 1 ? ",\n" : "\n") << "\"" << n << "\": \"" << stepsText(line) << "\"";
    }
    std::cout << "\n}\n";
    return 0;
}

}  // namespace

int level(const Args& in) {
    if (in.empty()) return usageError(USAGE, "");
    // Stepping past the command name is valid because the empty case has already returned.
    Args rest(in.begin() + 1, in.end());
    if (in[0] == "verify") return verify(rest, false);
    if (in[0] == "solve") return verify(rest, true);
    if (in[0] == "generate") return generate(rest);
    if (in[0] == "from-fen") return fromFen(rest);
    if (in[0] == "to-fen") return toFen(rest);
    if (in[0] == "daily") return daily(rest);
    if (in[0] == "lines") return lines(rest);
    return usageError(USAGE, "unknown level command '" + in[0] + "'");
}

}  // namespace xqcli
