// The subcommands of xiangqi-cli. Each takes the arguments after its name and returns the exit
// code: 0 success, 1 a negative answer, 2 bad arguments (usage on stderr).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "rules/fen.h"

namespace xqcli {

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const Args& args);
};

int perft(const Args& args);
int moves(const Args& args);
int tactics(const Args& args);
int bestmove(const Args& args);
int level(const Args& args);
int notation(const Args& args);
int bench(const Args& args);

// Helpers shared by the commands.
int usageError(const char* usage, const std::string& why);
// Removes "--name VALUE" from args; nullopt when absent. Sets bad when the value is missing.
std::optional<std::string> takeOption(Args& args, const std::string& name, bool& bad);
bool takeFlag(Args& args, const std::string& name);
std::optional<int> parseInt(const std::string& s);
// Reads "--board-type 1|2" (default 2); sets bad for anything else.
std::optional<int> takeBoardType(Args& args, bool& bad);
// Reads a FEN or prints why not, and prints its unusual placements as warnings; BoardType 1 or 2.
std::optional<XQ::Position> readFen(const std::string& fen, int boardType);

}  // namespace xqcli
