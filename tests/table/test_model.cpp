// The game model on plain records: no engine, no nodes.
#include <gtest/gtest.h>

#include "rules/fen.h"
#include "rules/outcome.h"
#include "table/game_model.h"
#include "table/reply_search.h"
#include "tests/support/positions.h"

namespace xqtest {
namespace {

using XQ::BoardCoordMove;
using XQ::ChessName;
using xq::GameModel;
using XQ::Player;

GameModel modelOf(const std::string& fen) {
    GameModel g;
    g.reset(Pos(fen).cis);
    return g;
}

std::string fenOf(const GameModel& g) {
    return XQ::ToFen({g.grid(), g.turn()}, 2);
}

TEST(GameModel, TheOpeningIsTheStandardOne) {
    GameModel g;
    g.reset(g.opening());
    EXPECT_EQ(fenOf(g), XQ::ToFen(Pos(std::string(XQ::START_FEN)), 2));
    EXPECT_EQ(g.pieceCount(), 32);
    EXPECT_EQ(g.turn(), Player::RED);
}

// Each line is played move by move, then taken back move by move: every capture fills its
// colour's tray and every undo empties it again, until the start position is back.
TEST(GameModel, MakeAndUndoRoundTripsWithCaptures) {
    struct Line {
        const char* fen;
        std::vector<BoardCoordMove> moves;
        std::vector<ChessName> redTray, blackTray;  // after the whole line
    };
    const Line lines[] = {
        // The cannon takes the horse over the screen, the chariot takes the cannon back.
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
         {{{1, 7}, {1, 0}}, {{0, 0}, {1, 0}}},
         {ChessName::PAO},
         {ChessName::MA}},
        // Quiet moves only: the trays stay empty.
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
         {{{1, 7}, {4, 7}}, {{7, 2}, {4, 2}}},
         {},
         {}},
        // Red takes two pieces, black one, the last capture being the general.
        {"3k5/9/9/9/9/4r4/9/9/4R4/3K5 w",
         {{{4, 8}, {4, 5}}, {{3, 0}, {4, 0}}, {{4, 5}, {4, 0}}},
         {},
         {ChessName::CHE, ChessName::JIANG}},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.fen);
        GameModel g = modelOf(l.fen);
        std::vector<std::string> seen{fenOf(g)};
        for (const BoardCoordMove& m : l.moves) {
            XQ::ChessInfo mover = g.at(m.state_old), target = g.at(m.state_new);
            const XQ::StepRecord& s = g.make(m);
            EXPECT_EQ(xq::MoveOf(s), m);
            EXPECT_EQ(s.activer.state_old.name, mover.name);
            EXPECT_EQ(s.passiver.state_old.name, target.name);
            EXPECT_EQ(xq::IsCapture(s), !target.IsEmpty());
            EXPECT_EQ(s.passiver.state_new.coordinate,
                      (target.IsEmpty() ? m.state_old : XQ::BoardCoord{-1, -1}));
            EXPECT_EQ(g.at(m.state_new).name, mover.name);
            EXPECT_TRUE(g.at(m.state_old).IsEmpty());
            EXPECT_EQ(g.turn(), XQ::Counter(mover.color));
            seen.push_back(fenOf(g));
        }
        auto kinds = [&](Player c) {
            std::vector<ChessName> k;
            for (const XQ::ChessInfo& i : g.tray(c)) k.push_back(i.name);
            return k;
        };
        EXPECT_EQ(kinds(Player::RED), l.redTray);
        EXPECT_EQ(kinds(Player::BLACK), l.blackTray);
        EXPECT_EQ(g.stepRecords().size(), l.moves.size());
        for (size_t i = l.moves.size(); i-- > 0;) {
            auto s = g.undo();
            ASSERT_TRUE(s);
            EXPECT_EQ(xq::MoveOf(*s), l.moves[i]);
            EXPECT_EQ(fenOf(g), seen[i]);
        }
        EXPECT_TRUE(g.tray(Player::RED).empty());
        EXPECT_TRUE(g.tray(Player::BLACK).empty());
        EXPECT_FALSE(g.undo());
        // Every record is back on its own square.
        for (int x = 0; x < XQ::maxX; ++x)
            for (int y = 0; y < XQ::maxY; ++y)
                EXPECT_EQ(g.grid()[x][y].coordinate, (XQ::BoardCoord{x, y}));
    }
}

TEST(GameModel, ChecksThePlayersMove) {
    struct Case {
        const char* fen;
        BoardCoordMove move;
        GameModel::Refusal want;
    };
    using R = GameModel::Refusal;
    for (Case c : {
             Case{"4k4/9/9/9/9/9/9/9/4R4/3K5 w", {{4, 8}, {4, 1}}, R::None},
             Case{"4k4/9/9/9/9/9/9/9/4R4/3K5 w", {{4, 0}, {4, 1}}, R::NotYourPiece},
             Case{"4k4/9/9/9/9/9/9/9/4R4/3K5 w", {{4, 8}, {5, 7}}, R::Illegal},
             // The chariot shields the general from black's chariot: it may not leave the file.
             Case{"3rk4/9/9/9/9/9/9/9/3R5/3K5 w", {{3, 8}, {4, 8}}, R::ExposesGeneral},
             // Taking the general is allowed even when it leaves red's general open.
             Case{"3r5/9/9/9/9/9/9/3k5/3R5/3K5 w", {{3, 8}, {3, 7}}, R::None},
         }) {
        EXPECT_EQ(modelOf(c.fen).check(c.move), c.want) << c.fen << " " << c.move.ToString();
    }
}

TEST(GameModel, TheLastMoveWinsByTheWinRule) {
    struct Case {
        const char* fen;
        BoardCoordMove move;
        bool wins;
    };
    for (Case c : {
             Case{"3k5/9/9/9/9/9/9/9/9/3RK4 w", {{3, 9}, {3, 0}}, true},      // general taken
             Case{"4k4/R8/9/9/9/9/9/9/9/1R1K5 w", {{1, 9}, {1, 0}}, true},    // mate
             Case{"4k4/9/9/9/9/4n4/9/9/4R4/3K5 w", {{4, 8}, {4, 5}}, true},   // bare general
             Case{"4k4/9/9/9/9/4n4/9/9/4R4/3K5 w", {{4, 8}, {5, 8}}, false},  // a quiet move
         }) {
        GameModel g = modelOf(c.fen);
        EXPECT_FALSE(g.lastMoveWins());
        g.make(c.move);
        EXPECT_EQ(g.lastMoveWins(), c.wins) << c.fen;
    }
}

TEST(GameModel, TheLastMoveNamesItsEffects) {
    struct Case {
        const char* fen;
        BoardCoordMove move;
        std::vector<std::string> effects;
    };
    for (const Case& c : {
             Case{"4k4/9/9/9/9/4n4/9/9/4R4/3K5 w", {{4, 8}, {5, 8}}, {}},
             Case{"4k4/9/9/9/9/4n4/9/9/4R4/3K5 w", {{4, 8}, {4, 5}}, {"chi", "JiangJun"}},
             Case{"4k4/R8/9/9/9/9/9/9/9/1R1K5 w", {{1, 9}, {1, 0}}, {"ShuangJuCuo", "JueSha"}},
         }) {
        GameModel g = modelOf(c.fen);
        EXPECT_TRUE(g.lastMoveEffects().empty());
        g.make(c.move);
        EXPECT_EQ(g.lastMoveEffects(), c.effects) << c.fen;
    }
}

TEST(GameModel, TheComputersTurnIsAStateThatUndoAndResetEnd) {
    GameModel g = modelOf("4k4/9/9/9/9/9/9/9/4R4/3K5 w");
    EXPECT_EQ(g.aiTurn(), GameModel::AiTurn::Waiting);
    g.make({{4, 8}, {5, 8}});
    g.beginSearch();
    EXPECT_EQ(g.aiTurn(), GameModel::AiTurn::Searching);
    g.answer();
    EXPECT_EQ(g.aiTurn(), GameModel::AiTurn::Answered);
    g.undo();
    EXPECT_EQ(g.aiTurn(), GameModel::AiTurn::Waiting);
    EXPECT_EQ(g.turn(), Player::RED);
    g.make({{4, 8}, {5, 8}});
    g.finish(Player::RED);
    EXPECT_TRUE(g.over());
    g.reset(g.opening());
    EXPECT_FALSE(g.over());
    EXPECT_TRUE(g.stepRecords().empty());
}

// The table's phase: a new game takes taps; a decided game first shows its end, then is over.
// The held piece goes down with any move made or taken back and with a new game.
TEST(GameModel, PhaseAndHeldPieceFollowTheGame) {
    GameModel g = modelOf("4k4/9/9/9/9/9/9/9/4R4/3K5 w");
    EXPECT_EQ(g.phase(), GameModel::Phase::PlayerToMove);
    g.select({4, 8});
    EXPECT_EQ(g.selected(), (XQ::BoardCoord{4, 8}));
    g.setPhase(GameModel::Phase::Moving);
    g.make({{4, 8}, {5, 8}});
    EXPECT_FALSE(g.selected());
    g.select({3, 9});
    g.undo();
    EXPECT_FALSE(g.selected());
    g.finish(Player::RED);
    EXPECT_EQ(g.phase(), GameModel::Phase::Ending);
    EXPECT_EQ(g.winner(), Player::RED);
    g.select({3, 9});
    g.reset(g.opening());
    EXPECT_EQ(g.phase(), GameModel::Phase::PlayerToMove);
    EXPECT_FALSE(g.selected());
}

TEST(GameModel, FindsTheComputersCaptureOfTheGeneral) {
    EXPECT_EQ(modelOf("4k4/9/9/9/4r4/9/9/9/9/4K4 w").generalCapture(Player::BLACK),
              (BoardCoordMove{{4, 4}, {4, 9}}));
    EXPECT_FALSE(modelOf("4k4/9/9/9/4r4/9/9/9/4A4/4K4 w").generalCapture(Player::BLACK));
    // The computer's instant win is that capture, asked of the model after any move.
    GameModel g = modelOf("4k4/9/9/9/4r4/9/9/9/4A4/4K4 w");
    EXPECT_FALSE(g.instantWin());
    g.make({{4, 8}, {5, 7}});  // the advisor leaves the general's file open
    EXPECT_EQ(g.instantWin(), (BoardCoordMove{{4, 4}, {4, 9}}));
    g.undo();
    EXPECT_FALSE(g.instantWin());
}

// An undo takes back the side's last move and whatever followed it.
TEST(GameModel, TakeBackCountReachesBackToTheSidesLastMove) {
    GameModel g = modelOf("3k5/9/9/9/9/4r4/9/9/4R4/3K5 w");
    EXPECT_EQ(g.takeBackCount(Player::RED), 0);
    g.make({{4, 8}, {4, 5}});  // red takes the chariot
    EXPECT_EQ(g.takeBackCount(Player::RED), 1);
    EXPECT_EQ(g.takeBackCount(Player::BLACK), 0);
    g.make({{3, 0}, {3, 1}});
    EXPECT_EQ(g.takeBackCount(Player::RED), 2);
    EXPECT_EQ(g.takeBackCount(Player::BLACK), 1);
    for (int i = g.takeBackCount(Player::RED); i > 0; --i) g.undo();
    EXPECT_EQ(fenOf(g), fenOf(modelOf("3k5/9/9/9/9/4r4/9/9/4R4/3K5 w")));
    EXPECT_TRUE(g.tray(Player::BLACK).empty());
    EXPECT_EQ(g.at({4, 5}).name, ChessName::CHE);
    EXPECT_EQ(g.at({4, 5}).state, 1);
}

// The hint takes an exposed general first; otherwise it is one of the player's legal moves;
// none at all when the player cannot move. The model is left as it was.
TEST(GameModel, TheHintIsALegalMoveOfThePlayerOrNone) {
    struct Case {
        const char* fen;
        std::optional<BoardCoordMove> exactly;
        bool some;
    };
    const Case cases[] = {
        {"4k4/9/9/9/9/9/9/9/4R4/3K5 w", BoardCoordMove{{4, 8}, {4, 0}}, true},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", std::nullopt, true},
        // Red's general alone, not in check, with every square it could take covered.
        {"5k3/9/9/9/4r4/9/9/9/r8/3K5 w", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        GameModel g = modelOf(c.fen);
        const std::string before = fenOf(g);
        auto hint = xq::FindHint(g);
        EXPECT_EQ(fenOf(g), before);
        EXPECT_EQ(hint.has_value(), c.some);
        if (c.exactly) EXPECT_EQ(hint, c.exactly);
        if (hint) {
            XQ::MoveList legal = XQ::LegalMoves(Player::RED, g.grid(), g.territory(), 2);
            EXPECT_NE(std::find(legal.begin(), legal.end(), *hint), legal.end());
        }
    }
}

}  // namespace
}  // namespace xqtest
