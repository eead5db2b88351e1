// Where the table's levels come from: the text resources "canju1".."canju100", or "canju0",
// the level the editor saved, for every endgame while the editor's flag is set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/resources.h"
#include "rules/level.h"
#include "table/proof_hint.h"

namespace xq {

std::string LevelResourceName(int level, bool editor);

// Reads the level resource name into grid, its pieces' squares in file order into order.
// On failure nothing is changed and the answer names the level, its file and what is wrong.
std::optional<std::string> ReadLevel(const Resources& resources, const std::string& name,
                                     XQ::ChessGrid& grid, std::vector<XQ::BoardCoord>& order);

// The proof of an endgame level: its shipped line (resource "lines") and the solver's bound, the
// longest win of its group. The editor's level has no shipped line.
TableProof ReadProof(const Resources& resources, int level, bool editor);

// The puzzle of the day from its FEN and its proven line (shell/exchange.h): the grid, its
// pieces' squares in scan order and its proof, bounded by the line's length.
std::optional<std::string> ReadDaily(const std::string& fen, const std::string& line,
                                     XQ::ChessGrid& grid, std::vector<XQ::BoardCoord>& order,
                                     TableProof& proof);

}  // namespace xq
