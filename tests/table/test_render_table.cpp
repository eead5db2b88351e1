// The table drawn offscreen: the ready screen, a tray with its count badge, the results dialog
// and the summary view, saved under the build folder and checked for unknown sprites.
#include <filesystem>

#include "account/constant_value.h"
#include "engine/sdl_renderer.h"
#include "tests/table/table_fixture.h"

namespace xqtest {
using namespace xq;
namespace {

namespace fs = std::filesystem;

class RenderTable : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        beforeScene = [this](Engine& e) {
            auto r = std::make_unique<SdlRenderer>(e);
            renderer = r.get();
            e.setRenderer(std::move(r));
        };
    }
    void shot(const std::string& name) {
        ASSERT_TRUE(d->screenshot(dir / name)) << name;
        EXPECT_EQ(renderer->placeholderCount(), 0u) << name;
    }
    fs::path dir = fs::path(XQ_BUILD_DIR) / "screenshots";
    SdlRenderer* renderer = nullptr;
};

TEST_F(RenderTable, TheReadyScreenAndTheResultsDialog) {
    waitForReady = false;
    open(0);
    ASSERT_TRUE(d->runUntil(
        [&] { return game->isDone || d->find("PanelReady/Content/timeleft")->activeSelf(); }, 3));
    d->advance(1.2);
    shot("table_ready.png");
    ASSERT_TRUE(d->runUntil([&] { return !d->find("PanelReady") && !d->find("redmove"); }, 10));
    ex().Num = 500;
    game->onDefeat("红方认输");
    ASSERT_TRUE(d->runUntil([&] { return d->find("PanelDone") != nullptr; }, 2));
    d->advance(0.5);
    shot("table_results.png");
}

TEST_F(RenderTable, ATrayWithABadgeAndTheSummary) {
    open(113);
    game->user().SaveGameTool(ConstantValue::GAME_RETRY, 3, ex().CanJuNum);
    game->onShowTools();
    move(1, 9, 1, 1);
    ASSERT_TRUE(playUntil([&] { return playerToMove() || game->isDone; }));
    // The other horse, wherever black left it, if a chariot can take it.
    bool taken = false;
    for (int x = 0; x < XQ::maxX && !taken; ++x)
        for (int y = 0; y < XQ::maxY && !taken; ++y) {
            const XQ::ChessInfo& c = game->model().at({x, y});
            if (c.color != XQ::Player::BLACK || c.name != XQ::ChessName::MA) continue;
            for (XQ::BoardCoord from : {XQ::BoardCoord{0, 9}, XQ::BoardCoord{1, 1}})
                if (!taken && game->model().check({from, {x, y}}) == GameModel::Refusal::None) {
                    move(from.x, from.y, x, y);
                    taken = true;
                }
        }
    ASSERT_TRUE(playUntil([&] { return playerToMove() || game->isDone; }));
    d->advance(0.5);
    shot("table_tray.png");
    game->onWin("红方胜");
    ASSERT_TRUE(d->runUntil([&] { return d->find("game/content/players/bg")->activeSelf(); }, 3));
    d->advance(0.5);
    shot("table_summary.png");
}

}  // namespace
}  // namespace xqtest
