// perft, moves and tactics: the rules engine from the command line.
#include <iostream>

#include "rules/board.h"
#include "rules/notation.h"
#include "rules/perft.h"
#include "rules/tactics.h"
#include "tools/commands.h"

namespace xqcli {

// Works on a copy of the arguments, because the take helpers remove what they recognise. What
// remains must be exactly FEN and DEPTH, so options may stand before, between or after them.
int perft(const Args& in) {
    const char* usage = "perft FEN DEPTH [--divide] [--board-type 1|2]";
    Args args = in;
    bool bad = false;
    bool divide = takeFlag(args, "--divide");
    auto boardType = takeBoardType(args, bad);
    if (bad || args.size() != 2) return usageError(usage, bad ? "bad --board-type" : "");
    auto depth = parseInt(args[1]);
    if (!depth || *depth < 0 || *depth > 8) return usageError(usage, "DEPTH must be 0..8");
    // boardType is dereferenced only after bad was ruled out; without the option it holds 2.
    auto pos = readFen(args[0], *boardType);
    if (!pos) return 2;
    if (divide) {
        uint64_t total = 0;
        for (auto& [m, n] : XQ::PerftDivide(*pos, *depth, *boardType)) {
            std::cout << m.ToString() << ": " << n << "\n";
            total += n;
        }
        // At depth 0 the total is printed as 1, since the position itself is the single leaf and
        // no move is there to be summed.
        std::cout << (*depth == 0 ? 1 : total) << "\n";
        return 0;
    }
    std::cout << XQ::Perft(*pos, *depth, *boardType) << "\n";
    return 0;
}

// The side comes from the argument and not from the FEN, so the moves of either side can be listed
// for the same position.
int moves(const Args& in) {
    const char* usage = "moves FEN red|black [--board-type 1|2]";
    Args args = in;
    bool bad = false;
    auto boardType = takeBoardType(args, bad);
    if (bad || args.size() != 2) return usageError(usage, bad ? "bad --board-type" : "");
    auto side = XQ::ParsePlayer(args[1]);
    if (!side) return usageError(usage, "SIDE must be red or black");
    auto pos = readFen(args[0], *boardType);
    if (!pos) return 2;
    XQ::BoardMap map = XQ::CreateBoardArray(*boardType);
    for (const auto& m : XQ::createMoves(*side, *boardType, map, pos->cis))
        std::cout << m.ToString() << "\n";
    return 0;
}

// The mover is named by option, whatever side the FEN has to move, and both options are required.
int tactics(const Args& in) {
    const char* usage = "tactics FEN --mover red|black --piece KIND";
    Args args = in;
    bool bad = false;
    auto mover = takeOption(args, "--mover", bad);
    auto piece = takeOption(args, "--piece", bad);
    if (bad || !mover || !piece || args.size() != 1) return usageError(usage, "");
    auto side = XQ::ParsePlayer(*mover);
    if (!side) return usageError(usage, "--mover must be red or black");
    auto kind = XQ::ParseChessName(*piece);
    if (!kind) return usageError(usage, "--piece must be one of bing pao che ma xiang shi jiang");
    // Board type 2 is fixed for this command; the reader, the board map and GetTypes must all be
    // given the same one.
    auto pos = readFen(args[0], 2);
    if (!pos) return 2;
    XQ::BoardMap map = XQ::CreateBoardArray(2);
    XQ::EffectInfo e = XQ::GetTypes(*side, pos->cis, map, 2, *kind);
    std::cout << "Kill " << (e.Kill ? "true" : "false") << "\n";
    for (const auto& name : e.list) std::cout << name << "\n";
    return 0;
}

// Translates one move between ICCS and Chinese notation. The position is needed because Chinese
// notation is parsed and written against the pieces on the board. A move that cannot be read gives
// exit code 1, a bad option or FEN gives 2.
int notation(const Args& in) {
    const char* usage = "notation FEN MOVE [--to chinese|iccs] [--board-type 1|2]";
    Args args = in;
    bool bad = false;
    auto to = takeOption(args, "--to", bad);
    auto boardType = takeBoardType(args, bad);
    if (bad || args.size() != 2) return usageError(usage, bad ? "option without a good value" : "");
    if (to && *to != "chinese" && *to != "iccs")
        return usageError(usage, "--to must be chinese or iccs");
    auto pos = readFen(args[0], *boardType);
    if (!pos) return 2;
    // The move is read in the notation it is written in and written in the other, unless asked.
    const bool iccs = XQ::IsIccsText(args[1]);
    XQ::BoardCoordMove m;
    auto err = iccs ? XQ::ParseIccs(*pos, args[1], *boardType, m)
                    : XQ::ParseChinese(*pos, args[1], *boardType, m);
    if (err) {
        std::cerr << "xiangqi-cli: " << err->message << "\n";
        return 1;
    }
    // Without --to the notation flips: ICCS input gives Chinese and Chinese input gives ICCS. With
    // --to iccs, an ICCS move is parsed against the position and written back in ICCS.
    const bool toChinese = to ? *to == "chinese" : iccs;
    std::cout << (toChinese ? XQ::ToChinese(*pos, m, *boardType) : XQ::ToIccs(m, *boardType))
              << "\n";
    return 0;
}

}  // namespace xqcli
