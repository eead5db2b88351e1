// xiangqi-cli: tools on the rules engine and the computer opponent.
#include <cstring>
#include <iostream>

#include "tools/commands.h"

namespace {

// Each row holds the word to type, its help text and its handler. Both main and usage walk this
// table, so a new row is enough to add a command.
const xqcli::Command COMMANDS[] = {
    {"perft", "perft FEN DEPTH [--divide] [--board-type 1|2]", xqcli::perft},
    {"moves", "moves FEN red|black [--board-type 1|2]", xqcli::moves},
    {"tactics", "tactics FEN --mover red|black --piece KIND", xqcli::tactics},
    {"bestmove", "bestmove FEN [--level 1..5] [--steps N] [--pause]", xqcli::bestmove},
    {"notation", "notation FEN MOVE [--to chinese|iccs] [--board-type 1|2]", xqcli::notation},
    {"level",
     "level verify|solve FILE [--max-moves N] | level generate --group G --count C --seed S --out "
     "DIR | level from-fen FEN | level to-fen FILE | level daily YYYY-MM-DD | level lines DIR",
     xqcli::level},
    {"bench", "bench [FILE] [--verbose]", xqcli::bench},
};

// Prints to standard error and returns 2, which main passes on as the exit status.
int usage() {
    std::cerr << "usage:\n";
    for (const auto& c : COMMANDS) std::cerr << "  xiangqi-cli " << c.usage << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    // The handler gets only what follows the command word: "perft FEN 3" passes FEN and 3. Its
    // result becomes the exit status.
    for (const auto& c : COMMANDS)
        if (std::strcmp(argv[1], c.name) == 0) return c.run(xqcli::Args(argv + 2, argv + argc));
    std::cerr << "xiangqi-cli: unknown command '" << argv[1] << "'\n";
    return usage();
}
